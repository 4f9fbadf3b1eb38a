// How deep a TOML text nests its values, found by one pass over the text before it is parsed:
// the parser and its tables recurse once per level, so a text nested tens of thousands deep
// (a dotted key or table header of 50 000 parts fits in 100 KB) must be refused unparsed.
#ifndef DDSPULSE_PROGRAM_TOML_NESTING_H
#define DDSPULSE_PROGRAM_TOML_NESTING_H

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace ddspulse::program {

// Where a run of [[key]] tables lies in a TOML text, so that each table can be parsed apart:
// from the first [[key]] header, through the tables and sub-tables ([key.x], [[key.x]]) of its
// elements, to the next header of anything else or the end.
struct TableRun {
    struct Start {
        std::size_t at;  // the start of the line
        int line;
    };
    std::vector<Start> tables;  // each [[key]] header's line; empty when there is no such run
    Start end;                  // the line of the header after the run, or the text's end
};

struct TomlOutline {
    std::optional<int> too_deep;  // line_nested_deeper_than
    TableRun run;
};

// Both in one pass. No run is given when a header of the key is not the first thing on its line
// or the first header of the key is not [[key]].
TomlOutline outline_toml(std::string_view text, int most, std::string_view key);

// The line of the first value that lies more than `most` levels deep, nullopt when none does.
// Each part of a table header or dotted key is one level, and a part that names an array of
// tables two (the array, then its last table), as do [[a]], [[a.a]], [[a.a.a]] at every part;
// each list and inline table is one more. The text need not be valid TOML: past the first place
// where it is not, the parser builds nothing, and what is found there is only ever reported, never
// missed.
std::optional<int> line_nested_deeper_than(std::string_view text, int most);

}  // namespace ddspulse::program

#endif

// How deep a TOML text nests its values, found by one pass over the text before it is parsed:
// the parser and its tables recurse once per level, so a text nested tens of thousands deep
// (a dotted key or table header of 50 000 parts fits in 100 KB) must be refused unparsed.
#ifndef DDSPULSE_PROGRAM_TOML_NESTING_H
#define DDSPULSE_PROGRAM_TOML_NESTING_H

#include <optional>
#include <string_view>

namespace ddspulse::program {

// The line of the first value that lies more than `most` levels deep, nullopt when none does.
// Each part of a table header or dotted key is one level, and a part that names an array of
// tables two (the array, then its last table), as do [[a]], [[a.a]], [[a.a.a]] at every part;
// each list and inline table is one more. The text need not be valid TOML: past the first place
// where it is not, the parser builds nothing, and what is found there is only ever reported, never
// missed.
std::optional<int> line_nested_deeper_than(std::string_view text, int most);

}  // namespace ddspulse::program

#endif

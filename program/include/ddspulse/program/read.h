// Reading a program file: TOML or JSON, one schema.
#ifndef DDSPULSE_PROGRAM_READ_H
#define DDSPULSE_PROGRAM_READ_H

#include <optional>
#include <string_view>

#include "ddspulse/program/model.h"
#include "ddspulse/program/problem.h"

namespace ddspulse::program {

enum class Format { toml, json };

// The deepest a value of a program file may lie: each list, table and part of a dotted key or
// table header is one level (an instruction's flags lie 3 deep). A deeper file is refused, with
// the line, before it is built in memory.
constexpr int kMostNesting = 64;

// "toml" or "json"; nullopt for any other name.
std::optional<Format> format_named(std::string_view name);
// JSON when the first byte that is not a blank is "{", else TOML; a UTF-8 byte-order mark
// before it is passed over.
Format detect_format(std::string_view text);

struct ReadResult {
    Program program;
    Problems problems;        // every key of the wrong kind, missing or unknown, in the whole file
    bool is_program = false;  // in the format, a program of this version: its keys were read
    int stopped = 0;          // the signal of a stop request (stop.h) that ended the reading early
};

// A NUL byte anywhere in the text is refused with its line; a UTF-8 byte-order mark at its start
// is passed over in either format.
ReadResult read_program(std::string_view text, Format format);

}  // namespace ddspulse::program

#endif

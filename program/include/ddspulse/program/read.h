// Reading a program file: TOML or JSON, one schema.
#ifndef DDSPULSE_PROGRAM_READ_H
#define DDSPULSE_PROGRAM_READ_H

#include <optional>
#include <string_view>

#include "ddspulse/program/model.h"
#include "ddspulse/program/problem.h"

namespace ddspulse::program {

enum class Format { toml, json };

// "toml" or "json"; nullopt for any other name.
std::optional<Format> format_named(std::string_view name);
// JSON when the first byte that is not a blank is "{", else TOML.
Format detect_format(std::string_view text);

struct ReadResult {
    Program program;
    Problems problems;        // every key of the wrong kind, missing or unknown, in the whole file
    bool is_program = false;  // in the format, a program of this version: its keys were read
};

ReadResult read_program(std::string_view text, Format format);

}  // namespace ddspulse::program

#endif

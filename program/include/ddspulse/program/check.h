// The whole check of a program, before anything is written: every problem in the file, each
// with its line, and, when there is none, the plan of what the board will hold.
#ifndef DDSPULSE_PROGRAM_CHECK_H
#define DDSPULSE_PROGRAM_CHECK_H

#include <optional>
#include <string_view>

#include "ddspulse/program/model.h"
#include "ddspulse/program/plan.h"
#include "ddspulse/program/problem.h"
#include "ddspulse/program/read.h"

namespace ddspulse::program {

struct Checked {
    Problems problems;
    std::optional<Plan> plan;  // only when there are no errors (warnings may remain)
    int stopped = 0;  // the signal of a stop request (stop.h) that cut the reading or the check
                      // short: nothing else is then known
};

// A stop request (stop.h) ends it early (Checked::stopped).
Checked check_program(const Program& program);

// Checks what read_program read; the reader's problems and the check's are reported together.
// The text the program was read from is no longer needed: a caller may let go of it first. A
// stop request that ended the reading, or one made during the check, ends it early
// (Checked::stopped); the request stays made.
Checked check_read(ReadResult&& read);

// read_program, then check_read.
Checked read_and_check(std::string_view text, Format format);

}  // namespace ddspulse::program

#endif

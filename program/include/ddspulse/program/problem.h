// One thing wrong with a program file, and how it is told to the user.
#ifndef DDSPULSE_PROGRAM_PROBLEM_H
#define DDSPULSE_PROGRAM_PROBLEM_H

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace ddspulse::program {

struct Problem {
    int line = 0;       // 1-based line in the file; 0 when the problem has no line
    std::string where;  // the value's place: "board.clock_mhz", "instructions[2].operand"
    std::string given;  // what the file holds there, as written: "0x10000", "\"frist\"", "missing"
    std::string why;    // why it is refused, and what is allowed
};

struct Problems {
    std::vector<Problem> errors;    // any one of them stops the load before the first write
    std::vector<Problem> warnings;  // loaded as given, but probably not what was meant
};

// "FILE:LINE: where: given: why"; a warning has "warning: " after the line. An empty source
// name, for a text no person wrote, leaves out the file and the line.
std::string problem_message(const Problem& problem, const std::string& source_name,
                            bool warning = false);

// Errors, then warnings, each in line order (problems without a line first).
void sort_by_line(Problems& problems);

// A tool prints this many problems at most; the JSON report has them all.
constexpr std::size_t kProblemsPrinted = 20;

// One message a line, errors first, then warnings, `most` in all; then, when some are left
// out, "FILE: N more problems and M more warnings not shown: " and `where_all`, which tells
// where to find them all.
void write_problems(std::ostream& out, const Problems& problems, const std::string& source_name,
                    const char* where_all, std::size_t most = kProblemsPrinted);

}  // namespace ddspulse::program

#endif

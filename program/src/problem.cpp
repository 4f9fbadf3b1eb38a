#include "ddspulse/program/problem.h"

#include <algorithm>

namespace ddspulse::program {

std::string problem_message(const Problem& problem, const std::string& source_name, bool warning) {
    std::string message = source_name + ":";
    if (problem.line > 0) message += std::to_string(problem.line) + ":";
    message += warning ? " warning: " : " ";
    message += problem.where + ": ";
    if (!problem.given.empty()) message += problem.given + ": ";
    return message + problem.why;
}

void sort_by_line(Problems& problems) {
    auto by_line = [](const Problem& a, const Problem& b) { return a.line < b.line; };
    std::stable_sort(problems.errors.begin(), problems.errors.end(), by_line);
    std::stable_sort(problems.warnings.begin(), problems.warnings.end(), by_line);
}

}  // namespace ddspulse::program

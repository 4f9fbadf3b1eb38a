/*
 * Turns collected problems into message lines and puts them in line order. write_problems() prints
 * errors first, gives warnings the room that remains, and closes with a count of what was left
 * out.
 */
#include "ddspulse/program/problem.h"

#include <algorithm>

namespace ddspulse::program {

std::string problem_message(const Problem& problem, const std::string& source_name, bool warning) {
    std::string message;
    if (!source_name.empty()) {
        message = source_name + ":";
        if (problem.line > 0) message += std::to_string(problem.line) + ":";
        message += " ";
    }
    if (warning) message += "warning: ";
    message += problem.where + ": ";
    if (!problem.given.empty()) message += problem.given + ": ";
    return message + problem.why;
}

namespace {

std::string counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " more " + (count == 1 ? one : many);
}

}  // namespace

void write_problems(std::ostream& out, const Problems& problems, const std::string& source_name,
                    const char* where_all, std::size_t most) {
    std::size_t errors = std::min(problems.errors.size(), most);
    // errors is at most `most`, so the subtraction cannot wrap. With a limit of 10, 7 errors and 5
    // warnings show 7 and 3, and "2 more warnings" are counted below.
    std::size_t warnings = std::min(problems.warnings.size(), most - errors);
    for (std::size_t k = 0; k < errors; ++k) {
        out << problem_message(problems.errors[k], source_name) << '\n';
    }
    for (std::size_t k = 0; k < warnings; ++k) {
        out << problem_message(problems.warnings[k], source_name, true) << '\n';
    }
    std::size_t errors_left = problems.errors.size() - errors;
    std::size_t warnings_left = problems.warnings.size() - warnings;
    if (errors_left == 0 && warnings_left == 0) return;
    out << source_name << ": ";
    if (errors_left > 0) out << counted(errors_left, "problem", "problems");
    if (errors_left > 0 && warnings_left > 0) out << " and ";
    if (warnings_left > 0) out << counted(warnings_left, "warning", "warnings");
    out << " not shown: " << where_all << '\n';
}

void sort_by_line(Problems& problems) {
    auto by_line = [](const Problem& a, const Problem& b) { return a.line < b.line; };
    std::stable_sort(problems.errors.begin(), problems.errors.end(), by_line);
    std::stable_sort(problems.warnings.begin(), problems.warnings.end(), by_line);
}

}  // namespace ddspulse::program

// What a check finds and what the board would hold, as JSON and as a listing to read.
#ifndef DDSPULSE_PROGRAM_REPORT_H
#define DDSPULSE_PROGRAM_REPORT_H

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "ddspulse/program/check.h"

namespace ddspulse::program {

// Keys in the order written, for reports that people read too.
using Json = nlohmann::ordered_json;

// The report as text; a file name that is not UTF-8 has its bad bytes replaced, not the
// report lost. `indent` below 0 writes one line.
std::string json_text(const Json& report, int indent = -1);

// {"ok", "problems": [{"line", "where", "message"}], "warnings": [...]}
Json problems_json(const Problems& problems, const std::string& source_name);

// The registers with their words and realised values, the instructions with their fields (and
// the names the file gives beside their numbers), words, counts, durations and starts, the total
// time and the number of bus writes.
// Without `with_instructions`, "instructions" is left null, to be written apart.
Json plan_json(const Plan& plan, bool run, bool with_instructions = true);
// One instruction of the plan, as plan_json lists it, the names the file gives beside their
// numbers; and the same appended as json_text writes it, without the tree.
Json instruction_json(const Plan& plan, const PlannedInstruction& instruction);
void append_instruction_text(std::string& out, const Plan& plan,
                             const PlannedInstruction& instruction);

// The check's keys and "board": the plan, or null when there are errors.
Json dry_run_json(const Checked& checked, const std::string& source_name, bool run);

// The lengths the clock rounds, with what each requests and realises: a heading line, the
// first `most` of them, how many more there are, and how to make a rounding an error; none when
// no length rounds. The listing ends with them.
std::vector<std::string> rounded_length_notes(const Plan& plan,
                                              std::size_t most = kProblemsPrinted);
// The same in one line, naming the first; empty when no length rounds.
std::string rounded_length_summary(const Plan& plan);

// The same as a listing; the problems are not part of it.
void write_plan_listing(std::ostream& out, const Plan& plan, const std::string& source_name,
                        bool run);

}  // namespace ddspulse::program

#endif

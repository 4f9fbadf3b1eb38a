// The notes that say which lengths the board's clock rounds: the clock counts whole cycles, so
// a length that is no whole number of them loads as the count that realises less.
#include <algorithm>

#include "ddspulse/program/report.h"
#include "value_text.h"

namespace ddspulse::program {
namespace {

// The label is optional: without one the name is the bare number, as in "instructions[3]".
std::string instruction_named(const PlannedInstruction& ins) {
    std::string name = "instructions[" + std::to_string(ins.number) + "]";
    return ins.label.empty() ? name : name + " " + quoted_short(ins.label);
}

std::string requested_and_realised(const PlannedInstruction& ins) {
    return shortest(ins.call.length_ns) + " ns requested, " + decimal(ins.duration_ns) +
           " ns realised";
}

std::string lengths(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " length" : " lengths");
}

constexpr const char* kTolerance =
    "[tolerances] length_ns makes a rounding larger than it an error";

// "2 lengths are no whole number of cycles of the 100 MHz clock, and load rounded down to one"
std::string no_whole_cycles(const Plan& plan) {
    // One flag picks both verbs, so that "1 length is ... loads" and "2 lengths are ... load" each
    // agree with the count.
    bool one = plan.rounded_lengths == 1;
    return lengths(plan.rounded_lengths) + (one ? " is" : " are") +
           " no whole number of cycles of the " + shortest(plan.clock_mhz) + " MHz clock, and " +
           (one ? "loads" : "load") + " rounded down to one";
}

// Null when no instruction is flagged. The pointer aims into plan.instructions, so it holds only
// while that list is left alone.
const PlannedInstruction* first_rounded(const Plan& plan) {
    auto found = std::find_if(plan.instructions.begin(), plan.instructions.end(),
                              [](const PlannedInstruction& ins) { return ins.length_rounded; });
    return found == plan.instructions.end() ? nullptr : &*found;
}

}  // namespace

// `most` bounds the instruction lines, not the notes returned: the heading, the "more" line and
// the tolerance line come on top, so up to most + 3 notes. The count in plan.rounded_lengths has
// to agree with the length_rounded flags, as the heading uses one and the loop the other.
std::vector<std::string> rounded_length_notes(const Plan& plan, std::size_t most) {
    std::vector<std::string> notes;
    if (plan.rounded_lengths == 0) return notes;
    notes.push_back("rounded: " + no_whole_cycles(plan) + ":");
    for (const PlannedInstruction& ins : plan.instructions) {
        // The heading is already in notes, hence > and not >=: with most = 2 the loop ends at
        // three notes, the heading and two instructions.
        if (notes.size() > most) break;
        if (ins.length_rounded) {
            notes.push_back("  " + instruction_named(ins) + ": " + requested_and_realised(ins));
        }
    }
    // Less the heading. With 5 rounded lengths and most = 2, shown is 2 and the next note says
    // "and 3 more"; the comparison also keeps the unsigned subtraction from wrapping.
    std::size_t shown = notes.size() - 1;
    if (shown < plan.rounded_lengths) {
        notes.push_back("  and " + std::to_string(plan.rounded_lengths - shown) +
                        " more: the JSON report marks each with length_rounded");
    }
    notes.push_back(kTolerance);
    return notes;
}

// Empty when no instruction is flagged; otherwise one line that names the first and counts the
// others, so 3 rounded lengths end in "and 2 more".
std::string rounded_length_summary(const Plan& plan) {
    const PlannedInstruction* first = first_rounded(plan);
    if (first == nullptr) return {};
    std::string more = plan.rounded_lengths == 1
                           ? std::string()
                           : " and " + std::to_string(plan.rounded_lengths - 1) + " more";
    return no_whole_cycles(plan) + ": " + instruction_named(*first) + ", " +
           requested_and_realised(*first) + more + "; " + kTolerance;
}

}  // namespace ddspulse::program

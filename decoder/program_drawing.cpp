/*
 * Fills a ProgramDrawing from a plan: the words go into the board contents, and the names into
 * lists indexed by register or instruction number. Banks are handled one by one, then the
 * instructions, then the names of flags and opcodes. Entries are appended, so `into` should start
 * out empty.
 */
#include "program_drawing.h"

#include <cstddef>
#include <vector>

namespace ddspulse::inspect {
namespace {

// The list grows to reach the number, leaving empty names in between: number 5 in an empty list
// makes six entries. Negative numbers and empty names are passed over.
void place(std::vector<std::string>& names, long long number, const std::string& name) {
    if (number < 0 || name.empty()) return;
    auto index = static_cast<std::size_t>(number);
    if (names.size() <= index) names.resize(index + 1);
    if (names[index].empty()) names[index] = name;  // the first name given for a number
}

void fill_bank(const program::PlannedBank& bank, BoardContents& contents, DiagramNames& names) {
    std::vector<RegisterEntry>* held = nullptr;
    std::vector<std::string>* named = nullptr;
    // Picks the bank and its name list together, so that words and names cannot end up in
    // different memories.
    switch (static_cast<Memory>(bank.target)) {
        case Memory::Frequency:
            held = &contents.frequency;
            named = &names.frequency;
            break;
        case Memory::PhaseA:
            held = &contents.phase_a;
            named = &names.phase_a;
            break;
        case Memory::PhaseB:
            held = &contents.phase_b;
            named = &names.phase_b;
            break;
        default:
            return;
    }
    for (const program::PlannedRegister& r : bank.registers) {
        held->push_back({r.number, r.word, 0});
        place(*named, r.number, r.name);
    }
}

}  // namespace

void draw_plan(const program::Plan& plan, const std::string& source_name, ProgramDrawing& into) {
    into.report.trace_name = source_name;
    into.report.clock_mhz = plan.clock_mhz;
    into.contents.port_base = plan.port_base;
    for (const program::PlannedBank& bank : plan.banks) {
        fill_bank(bank, into.contents, into.names);
    }
    for (const program::PlannedInstruction& i : plan.instructions) {
        // The 0 is the entry's line, as no trace line stands behind it.
        into.contents.instructions.push_back({{i.control_word, i.opcode_word, i.length_word}, 0});
        place(into.names.instructions, i.number, i.label);
    }
    // Of several names for one flag bit or opcode, the one the listing shows too.
    into.names.flags = plan.flag_names;
    into.names.opcodes = plan.opcode_names;
}

}  // namespace ddspulse::inspect

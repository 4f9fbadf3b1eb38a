/*
 * Lays the instructions end to end by adding up their cycle counts.
 */
#include "program_timing.h"

namespace ddspulse::inspect {

ProgramTiming program_timing(const BoardContents& contents) {
    ProgramTiming timing;
    for (const InstructionEntry& entry : contents.instructions) {
        InstructionFields fields = instruction_fields(entry.word);
        // The total still excludes this instruction: lengths 10 and 5 start at 0 and 10.
        timing.instructions.push_back(
            {entry.number, entry.line, entry.word, fields, timing.total_cycles});
        timing.total_cycles += fields.cycles;
    }
    return timing;
}

}  // namespace ddspulse::inspect

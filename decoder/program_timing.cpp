/*
 * Walks the instruction memory with a running sum of cycles, decoding each word as it is reached.
 */
#include "program_timing.h"

namespace ddspulse::inspect {

bool ProgramTiming::next(TimedInstruction& instruction) {
    if (at_ >= memory_.size()) return false;
    const InstructionEntry& entry = memory_[at_];
    InstructionFields fields = instruction_fields(entry.word);
    // The sum is stored before this instruction's own cycles are added, which makes it the start
    // time.
    instruction = {static_cast<int>(at_), entry.line, entry.word, fields, elapsed_};
    elapsed_ += fields.cycles;
    ++at_;
    return true;
}

void ProgramTiming::skip_to(std::size_t number) {
    // A number past the end stops at the end.
    for (; at_ < number && at_ < memory_.size(); ++at_) {
        elapsed_ += instruction_fields(memory_[at_].word).cycles;
    }
}

std::uint64_t total_cycles(const BoardContents& contents) {
    ProgramTiming timing(contents);
    timing.skip_to(contents.instructions.size());
    return timing.elapsed_cycles();
}

}  // namespace ddspulse::inspect

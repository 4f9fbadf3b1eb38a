// The instruction memory in program order with each instruction's start, worked out as the
// instructions are visited.
#ifndef DDSPULSE_INSPECT_PROGRAM_TIMING_H
#define DDSPULSE_INSPECT_PROGRAM_TIMING_H

#include <cstddef>
#include <cstdint>

#include "board_contents.h"

namespace ddspulse::inspect {

struct TimedInstruction {
    int number;
    int line;
    InstructionWord word;
    InstructionFields fields;
    std::uint64_t start_cycles;  // sum of the cycles of the instructions before it
};

// Word 0 on, without following branches: the tool gives opcodes no meaning.
class ProgramTiming {
  public:
    explicit ProgramTiming(const BoardContents& contents) : memory_(contents.instructions) {}

    // The next instruction; false after the last.
    bool next(TimedInstruction& instruction);
    // Moves on to instruction `number` (not before the current one), adding up the cycles.
    void skip_to(std::size_t number);
    // The cycles of the instructions visited so far: the total after the last.
    std::uint64_t elapsed_cycles() const { return elapsed_; }

  private:
    const std::deque<InstructionEntry>& memory_;
    std::size_t at_ = 0;
    std::uint64_t elapsed_ = 0;
};

// The program's length in cycles, in program order.
std::uint64_t total_cycles(const BoardContents& contents);

}  // namespace ddspulse::inspect

#endif

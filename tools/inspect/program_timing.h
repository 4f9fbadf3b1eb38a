// The instruction memory in program order with each instruction's start, as the reports need.
#ifndef DDSPULSE_INSPECT_PROGRAM_TIMING_H
#define DDSPULSE_INSPECT_PROGRAM_TIMING_H

#include <cstdint>
#include <vector>

#include "board_contents.h"

namespace ddspulse::inspect {

struct TimedInstruction {
    int number;
    int line;
    InstructionWord word;
    InstructionFields fields;
    std::uint64_t start_cycles;  // sum of the cycles of the instructions before it
};

struct ProgramTiming {
    std::vector<TimedInstruction> instructions;
    std::uint64_t total_cycles = 0;
};

// Word 0 on, without following branches: the tool gives opcodes no meaning.
ProgramTiming program_timing(const BoardContents& contents);

}  // namespace ddspulse::inspect

#endif

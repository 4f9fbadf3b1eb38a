// The board's words read back into the caller's terms: frequencies, phases, instruction fields.
#ifndef DDSPULSE_INSPECT_BOARD_WORDS_H
#define DDSPULSE_INSPECT_BOARD_WORDS_H

#include <cstdint>

#include "ddspulse/board.h"

namespace ddspulse::inspect {

// The four memories, by the code written to the target register.
enum class Memory {
    Instructions = TARGET_INSTRUCTIONS,
    Frequency = TARGET_FREQUENCY,
    PhaseA = TARGET_PHASE_A,
    PhaseB = TARGET_PHASE_B
};

// All four, in code order.
constexpr Memory kMemories[] = {Memory::Instructions, Memory::Frequency, Memory::PhaseA,
                                Memory::PhaseB};

constexpr int kRegisterBankSize = 16;
constexpr int kInstructionWordBytes = 10;
constexpr int kRegisterWordBytes = 4;

int word_bytes(Memory memory);
const char* memory_name(Memory memory);  // "the frequency registers", "phase bank A"

struct InstructionWord {
    std::uint32_t control;  // 24 bits
    std::uint32_t opcode;   // 24 bits: operand in 23..4, opcode in 3..0
    std::uint32_t length;   // the stored count
};

struct InstructionFields {
    int frequency_register;
    int phase_a_register;
    int phase_b_register;
    bool channel_a;  // enabled; the control word's bit is set when disabled
    bool channel_b;
    int flags;  // 10 bits
    int opcode;
    std::int64_t operand_stored;
    std::int64_t operand_given;  // as passed to the library: opcodes 2 and 7 store it less 1 and 2
    std::uint64_t cycles;        // the stored count plus the board's 3 cycles
};

InstructionFields instruction_fields(const InstructionWord& word);

// word × clock / 2^32.
double frequency_mhz(std::uint32_t word, double clock_mhz);
// word / 2^32.
double fraction_of_clock(std::uint32_t word);
// word × 360 / 2^32.
double phase_degrees(std::uint32_t word);
// cycles × 1000 / clock; not a number for a clock that is not above 0.
double duration_ns(std::uint64_t cycles, double clock_mhz);

}  // namespace ddspulse::inspect

#endif

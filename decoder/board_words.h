// The board's words read back into the caller's terms: frequencies, phases, instruction fields.
#ifndef DDSPULSE_INSPECT_BOARD_WORDS_H
#define DDSPULSE_INSPECT_BOARD_WORDS_H

#include <cstdint>
#include <string>

#include "ddspulse/board.h"
#include "word_layout.h"

namespace ddspulse::inspect {

// The four memories, by the code written to the target register.
enum class Memory : std::uint8_t {
    Instructions = TARGET_INSTRUCTIONS,
    Frequency = TARGET_FREQUENCY,
    PhaseA = TARGET_PHASE_A,
    PhaseB = TARGET_PHASE_B
};

// All four, in code order.
constexpr Memory kMemories[] = {Memory::Instructions, Memory::Frequency, Memory::PhaseA,
                                Memory::PhaseB};

constexpr int kRegisterBankSize = layout::kRegistersPerBank;
constexpr int kInstructionWordBytes = layout::kInstructionWordBytes;
constexpr int kRegisterWordBytes = layout::kRegisterWordBytes;

int word_bytes(Memory memory);
const char* memory_name(Memory memory);  // "the frequency registers", "phase bank A"
const char* memory_key(Memory memory);   // the program file's: "frequency_registers"

// The library's rules as messages quote them: "which hold 16 words (0 to 15)", "it writes 0 to
// 8", "the library's least count of 2".
std::string bank_size_rule();
std::string written_opcodes_rule();
std::string least_count_rule();

// The control, opcode and length words as they reached the board.
using InstructionWord = layout::InstructionWords;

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

// The frequency that the word stands for with the clock set to clock_mhz.
double frequency_mhz(std::uint32_t word, double clock_mhz);
// word / 2^32.
double fraction_of_clock(std::uint32_t word);
double phase_degrees(std::uint32_t word);
// Not a number for a clock that is not above 0.
double duration_ns(std::uint64_t cycles, double clock_mhz);

}  // namespace ddspulse::inspect

#endif

/*
 * Splits stored words into fields and scales them into physical units. The fields come from shifts
 * and masks, and the scaling is done in double.
 */
#include "board_words.h"

#include <limits>

namespace ddspulse::inspect {
namespace {

constexpr double kTwoTo32 = 4294967296.0;
constexpr std::uint64_t kBoardCycles = 3;

int bits(std::uint32_t word, int low, int count) {
    // bits(0x00A00000, 20, 4) gives 10. The count must stay below 32 for the shift to be defined.
    return static_cast<int>((word >> low) & ((1u << count) - 1u));
}

// Undoes the library's subtraction: a stored 9 was given as 10 with opcode 2, and as 11 with
// opcode 7.
std::int64_t operand_adjustment(int opcode) {
    return opcode == 2 ? 1 : opcode == 7 ? 2 : 0;
}

}  // namespace

int word_bytes(Memory memory) {
    return memory == Memory::Instructions ? kInstructionWordBytes : kRegisterWordBytes;
}

const char* memory_name(Memory memory) {
    switch (memory) {
        case Memory::Instructions:
            return "the instruction memory";
        case Memory::Frequency:
            return "the frequency registers";
        case Memory::PhaseA:
            return "phase bank A";
        case Memory::PhaseB:
            return "phase bank B";
    }
    return "";
}

InstructionFields instruction_fields(const InstructionWord& word) {
    InstructionFields f{};
    f.frequency_register = bits(word.control, 20, 4);
    f.phase_a_register = bits(word.control, 16, 4);
    f.phase_b_register = bits(word.control, 12, 4);
    f.channel_a = bits(word.control, 11, 1) == 0;
    f.channel_b = bits(word.control, 10, 1) == 0;
    f.flags = bits(word.control, 0, 10);
    f.opcode = bits(word.opcode, 0, 4);
    f.operand_stored = bits(word.opcode, 4, 20);
    f.operand_given = f.operand_stored + operand_adjustment(f.opcode);
    // Widened before adding, so a count near 2^32 does not wrap.
    f.cycles = std::uint64_t{word.length} + kBoardCycles;
    return f;
}

double frequency_mhz(std::uint32_t word, double clock_mhz) {
    // 0x40000000 is a quarter of 2^32, so a 400 MHz clock gives 100 MHz.
    return static_cast<double>(word) * clock_mhz / kTwoTo32;
}

double fraction_of_clock(std::uint32_t word) {
    return static_cast<double>(word) / kTwoTo32;
}

double phase_degrees(std::uint32_t word) {
    return static_cast<double>(word) * 360.0 / kTwoTo32;
}

double duration_ns(std::uint64_t cycles, double clock_mhz) {
    // Written as a negation so that a clock that is not a number is caught too.
    if (!(clock_mhz > 0)) return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(cycles) * 1000.0 / clock_mhz;
}

}  // namespace ddspulse::inspect

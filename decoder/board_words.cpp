/*
 * Translates the board's words into frequencies, phases, durations and instruction fields, and
 * supplies the names and rule texts that messages quote. The arithmetic and bit layout come from
 * the layout helpers and the wording from the vocabulary tables, so a change there carries through
 * here.
 */
#include "board_words.h"

namespace ddspulse::inspect {

// The enum's values are the target codes, so the cast gives the code that the layout and
// vocabulary lookups expect.
int word_bytes(Memory memory) {
    return layout::word_bytes_of_target(static_cast<int>(memory));
}

const char* memory_name(Memory memory) {
    return vocabulary::memory(static_cast<int>(memory)).label;
}

const char* memory_key(Memory memory) {
    return vocabulary::memory(static_cast<int>(memory)).key;
}

std::string bank_size_rule() {
    return "which hold " + std::to_string(kRegisterBankSize) + " words (0 to " +
           std::to_string(kRegisterBankSize - 1) + ")";
}

std::string written_opcodes_rule() {
    return "it writes " + std::to_string(vocabulary::kOpcode.low) + " to " +
           std::to_string(vocabulary::kOpcode.high);
}

std::string least_count_rule() {
    return "the library's least count of " + std::to_string(vocabulary::kLength.low);
}

InstructionFields instruction_fields(const InstructionWord& word) {
    layout::InstructionFields d = layout::decode_instruction(word);
    InstructionFields f{};
    f.frequency_register = d.freq_reg;
    f.phase_a_register = d.phase_a_reg;
    f.phase_b_register = d.phase_b_reg;
    f.channel_a = d.enable_a == 1;
    f.channel_b = d.enable_b == 1;
    f.flags = d.flags;
    f.opcode = d.opcode;
    f.operand_stored = d.stored_operand;
    // The stored operand depends on the opcode: a stored 4 is given back as 5 for opcode 2 and as
    // 6 for opcode 7.
    f.operand_given = layout::given_operand(d.opcode, d.stored_operand);
    f.cycles = layout::cycles_from_length_word(d.length_word);
    return f;
}

double frequency_mhz(std::uint32_t word, double clock_mhz) {
    return layout::frequency_mhz_from_word(word, layout::clock_ghz_from_mhz(clock_mhz));
}

double fraction_of_clock(std::uint32_t word) {
    // A word of 0x40000000 gives 0.25, a quarter of the clock.
    return static_cast<double>(word) / layout::kWordScale;
}

double phase_degrees(std::uint32_t word) {
    return layout::phase_degrees_from_word(word);
}

double duration_ns(std::uint64_t cycles, double clock_mhz) {
    // With the clock in GHz, cycles divide straight into nanoseconds: 300 cycles at 100 MHz, or
    // 0.1 GHz, last 3000 ns.
    return layout::duration_ns_from_cycles(cycles, layout::clock_ghz_from_mhz(clock_mhz));
}

}  // namespace ddspulse::inspect

// The way back from a board's words to a program that loads them again, word for word.
#include <cmath>
#include <limits>

#include "ddspulse/program/write.h"
#include "word_layout.h"

namespace ddspulse::program {
namespace {

namespace layout = ddspulse::layout;

// Doubles tried on each side of a realised value before giving up: the words' steps are far
// wider than a double's, so the encoder meets the word within a few.
constexpr int kMostSteps = 64;

// The double nearest `guess` that `encode` turns into `word`; `guess` itself when none is
// found (the check then says why the word cannot be loaded).
template <class Encode>
double value_for_word(double guess, std::uint32_t word, Encode encode) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    double up = guess;
    double down = guess;
    for (int k = 0; k <= kMostSteps; ++k) {
        if (encode(up) == word) return up;
        if (encode(down) == word) return down;
        up = std::nextafter(up, kInfinity);
        down = std::nextafter(down, -kInfinity);
    }
    return guess;
}

RegisterBank bank_of(const std::optional<std::vector<std::uint32_t>>& words, bool frequency,
                     double clock_ghz) {
    RegisterBank bank;
    if (!words) return bank;
    bank.given = true;
    for (std::uint32_t word : *words) {
        double value =
            frequency ? value_for_word(
                            layout::frequency_mhz_from_word(word, clock_ghz), word,
                            [clock_ghz](double f) { return layout::frequency_word(f, clock_ghz); })
                      : value_for_word(layout::phase_degrees_from_word(word), word,
                                       [](double d) { return layout::phase_word(d); });
        bank.registers.push_back({value, "", 0});
    }
    return bank;
}

// A register the words do not load is selected as { kept = N }: the board keeps what it held.
NumberOrName select(int reg, const std::optional<std::vector<std::uint32_t>>& bank) {
    NumberOrName value = NumberOrName::of_number(reg);
    value.kept = !bank || !layout::register_loaded(reg, bank->size());
    return value;
}

Instruction instruction_of(const layout::InstructionWords& w, const BoardWords& words,
                           double clock_ghz) {
    layout::InstructionFields f = layout::decode_instruction(w);
    Instruction ins;
    ins.frequency_register = select(f.freq_reg, words.frequency);
    ins.phase_a_register = select(f.phase_a_reg, words.phase_a);
    ins.phase_b_register = select(f.phase_b_reg, words.phase_b);
    ins.channel_a = Located<bool>{f.enable_a == 1, 0};
    ins.channel_b = Located<bool>{f.enable_b == 1, 0};
    ins.flags.number = NumberOrName::of_number(f.flags);
    ins.opcode = NumberOrName::of_number(f.opcode);
    ins.operand = NumberOrName::of_number(layout::given_operand(f.opcode, f.stored_operand));
    double length =
        value_for_word(layout::duration_ns_from_length_word(w.length, clock_ghz), w.length,
                       [clock_ghz](double ns) {
                           return layout::word_from_real(layout::length_count(ns, clock_ghz));
                       });
    ins.length_ns = Located<double>{length, 0};
    return ins;
}

}  // namespace

Instruction instruction_from_words(const layout::InstructionWords& word, const BoardWords& words) {
    return instruction_of(word, words, layout::clock_ghz_from_mhz(words.clock_mhz));
}

Program program_from_words(const BoardWords& words) {
    Program program;
    program.port_base = NumberOrName::of_number(words.port_base, true);
    program.clock_mhz = Located<double>{words.clock_mhz, 0};
    double clock_ghz = layout::clock_ghz_from_mhz(words.clock_mhz);
    program.frequency = bank_of(words.frequency, true, clock_ghz);
    program.phase_a = bank_of(words.phase_a, false, clock_ghz);
    program.phase_b = bank_of(words.phase_b, false, clock_ghz);
    if (words.instructions) {
        program.instructions_given = true;
        for (const layout::InstructionWords& w : *words.instructions) {
            program.instructions.push_back(instruction_of(w, words, clock_ghz));
        }
    }
    return program;
}

}  // namespace ddspulse::program

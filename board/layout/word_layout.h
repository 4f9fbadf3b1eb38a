// The board's word layout: how frequencies, phases and instructions become the words of its
// memories, how a word goes out as bytes, and which register writes frame a load; and, beside
// each rule, the way back from what reached the board to what the caller gave. The library
// writes with the encode side; the tools read traces with the decode side.
//
// Header only, with nothing that needs the C++ runtime library, so that any part of the
// project can use it.
#ifndef DDSPULSE_WORD_LAYOUT_H
#define DDSPULSE_WORD_LAYOUT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "board_vocabulary.h"
#include "ddspulse/board.h"

// Words must not depend on x87's extended precision: 32-bit x86 builds need SSE2 arithmetic.
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
#error "floating-point intermediates are wider than double here; build with -msse2 -mfpmath=sse"
#endif

namespace ddspulse::layout {

// ---- Sizes and ranges (the vocabulary's) ----

using vocabulary::kControlWordBytes;
using vocabulary::kCyclesBeyondCount;
using vocabulary::kInstructionWordBytes;
using vocabulary::kLengthWordBytes;
using vocabulary::kMaxCount;
using vocabulary::kMinCount;
using vocabulary::kOpcodeWordBytes;
using vocabulary::kRegistersPerBank;
using vocabulary::kRegisterWordBytes;
using vocabulary::kWordScale;
constexpr int kMaxFlags = static_cast<int>(vocabulary::kFlags.high);
constexpr int kMaxOpcode = static_cast<int>(vocabulary::kOpcode.high);
constexpr long long kMaxStoredOperand = vocabulary::kOperand.high;

// ---- Real values and words ----

// Truncates toward zero to a signed 64-bit integer and keeps its low 32 bits.
// NaN and magnitudes of 2^63 or more give 0.
constexpr std::uint32_t word_from_real(double x) {
    constexpr double kTwoTo63 = 9223372036854775808.0;
    // Written so that NaN fails the test too.
    if (!(x > -kTwoTo63 && x < kTwoTo63)) return 0;
    auto truncated = static_cast<std::int64_t>(x);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(truncated));
}

// The clock as the library holds it: cycles per nanosecond.
constexpr double clock_ghz_from_mhz(double mhz) {
    return mhz / 1000.0;
}

// The held clock is scaled back to MHz, not taken from the value once set.
constexpr std::uint32_t frequency_word(double mhz, double clock_ghz) {
    double numerator = kWordScale * mhz;
    double denominator = clock_ghz * 1000.0;
    return word_from_real(numerator / denominator);
}

constexpr double frequency_mhz_from_word(std::uint32_t word, double clock_ghz) {
    return static_cast<double>(word) * (clock_ghz * 1000.0) / kWordScale;
}

// Multiplication first.
constexpr std::uint32_t phase_word(double degrees) {
    return word_from_real(kWordScale * degrees / 360.0);
}

constexpr double phase_degrees_from_word(std::uint32_t word) {
    return static_cast<double>(word) * 360.0 / kWordScale;
}

// ---- Operand ----

using vocabulary::operand_adjustment;

constexpr long long stored_operand(int opcode, long long data) {
    return data - operand_adjustment(opcode);
}

constexpr long long given_operand(int opcode, std::uint32_t stored) {
    return static_cast<long long>(stored) + operand_adjustment(opcode);
}

// ---- Length ----

// The product first, then the board's own cycles taken off.
constexpr double length_count(double length_ns, double clock_ghz) {
    return length_ns * clock_ghz - static_cast<double>(kCyclesBeyondCount);
}

// Written so that NaN fails the test too.
constexpr bool count_in_range(double count) {
    return count >= kMinCount && count <= kMaxCount;
}

// The stored length: W(count). A count in range needs no wider test, which the library, having
// just checked the range, then does not repeat.
constexpr std::uint32_t length_word_from_count(double count) {
    if (count_in_range(count)) return static_cast<std::uint32_t>(static_cast<std::int64_t>(count));
    return word_from_real(count);
}

// The clock cycles that an instruction with this length word lasts.
constexpr std::uint64_t cycles_from_length_word(std::uint32_t length_word) {
    return std::uint64_t{length_word} + kCyclesBeyondCount;
}

// Not a number for a clock that is not above 0.
constexpr double duration_ns_from_cycles(std::uint64_t cycles, double clock_ghz) {
    if (!(clock_ghz > 0)) return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(cycles) / clock_ghz;
}

constexpr double duration_ns_from_length_word(std::uint32_t length_word, double clock_ghz) {
    return duration_ns_from_cycles(cycles_from_length_word(length_word), clock_ghz);
}

// ---- Instruction word ----

using vocabulary::Field;

// Control word, 24 bits. The channel bits are active-low: set when the channel is disabled.
constexpr Field kFreqRegField = vocabulary::kFreqReg.bits;
constexpr Field kPhaseARegField = vocabulary::kPhaseAReg.bits;
constexpr Field kPhaseBRegField = vocabulary::kPhaseBReg.bits;
constexpr Field kChannelADisabledField = vocabulary::kEnableA.bits;
constexpr Field kChannelBDisabledField = vocabulary::kEnableB.bits;
constexpr Field kFlagsField = vocabulary::kFlags.bits;
// Opcode word, 24 bits.
constexpr Field kOperandField = vocabulary::kOperand.bits;
constexpr Field kOpcodeField = vocabulary::kOpcode.bits;

struct InstructionFields {
    int freq_reg, phase_a_reg, enable_a, phase_b_reg, enable_b, flags, opcode;
    std::uint32_t stored_operand;
    std::uint32_t length_word;
};

struct InstructionWords {
    std::uint32_t control, opcode, length;
};

// Each field is cut to its width; the library checks the ranges before it encodes.
constexpr InstructionWords encode_instruction(const InstructionFields& f) {
    auto u = [](int v) { return static_cast<std::uint32_t>(v); };
    return {
        kFreqRegField.put(u(f.freq_reg)) | kPhaseARegField.put(u(f.phase_a_reg)) |
            kPhaseBRegField.put(u(f.phase_b_reg)) | kChannelADisabledField.put(u(f.enable_a == 0)) |
            kChannelBDisabledField.put(u(f.enable_b == 0)) | kFlagsField.put(u(f.flags)),
        kOperandField.put(f.stored_operand) | kOpcodeField.put(u(f.opcode)),
        f.length_word,
    };
}

constexpr InstructionFields decode_instruction(const InstructionWords& w) {
    auto i = [](std::uint32_t v) { return static_cast<int>(v); };
    return {
        i(kFreqRegField.get(w.control)),
        i(kPhaseARegField.get(w.control)),
        kChannelADisabledField.get(w.control) == 0 ? 1 : 0,
        i(kPhaseBRegField.get(w.control)),
        kChannelBDisabledField.get(w.control) == 0 ? 1 : 0,
        i(kFlagsField.get(w.control)),
        i(kOpcodeField.get(w.opcode)),
        kOperandField.get(w.opcode),
        w.length,
    };
}

// ---- The library's argument checks ----

enum class ArgumentFault {
    none,
    freq_reg,
    phase_a_reg,
    enable_a,
    phase_b_reg,
    enable_b,
    flags,
    opcode,
    operand,
    length
};

constexpr bool in_range(long long value, long long low, long long high) {
    return value >= low && value <= high;
}

// The first argument of an instruction that is out of range, in argument order; the operand
// is checked as stored, and the length as its count at this clock.
constexpr ArgumentFault first_argument_fault(int freq_reg, int phase_a_reg, int enable_a,
                                             int phase_b_reg, int enable_b, int flags, int opcode,
                                             int data, double length_ns, double clock_ghz) {
    namespace v = vocabulary;
    auto accepts = [](const v::InstructionField& field, long long value) {
        return in_range(value, field.low, field.high);
    };
    if (!accepts(v::kFreqReg, freq_reg)) return ArgumentFault::freq_reg;
    if (!accepts(v::kPhaseAReg, phase_a_reg)) return ArgumentFault::phase_a_reg;
    if (!accepts(v::kEnableA, enable_a)) return ArgumentFault::enable_a;
    if (!accepts(v::kPhaseBReg, phase_b_reg)) return ArgumentFault::phase_b_reg;
    if (!accepts(v::kEnableB, enable_b)) return ArgumentFault::enable_b;
    if (!accepts(v::kFlags, flags)) return ArgumentFault::flags;
    if (!accepts(v::kOpcode, opcode)) return ArgumentFault::opcode;
    if (!accepts(v::kOperand, stored_operand(opcode, data))) return ArgumentFault::operand;
    if (!count_in_range(length_count(length_ns, clock_ghz))) return ArgumentFault::length;
    return ArgumentFault::none;
}

// ---- Bytes of a word ----

// Byte `index` of a word sent as `byte_count` bytes: most significant first, index 0 first.
constexpr int word_byte(std::uint32_t word, int byte_count, int index) {
    return static_cast<int>((word >> (8 * (byte_count - 1 - index))) & 0xFFu);
}

// The word that `byte_count` bytes sent in order make up.
template <typename Byte>
constexpr std::uint32_t word_from_bytes(const Byte* bytes, int byte_count) {
    std::uint32_t word = 0;
    for (int k = 0; k < byte_count; ++k) {
        word = word << 8 | (static_cast<std::uint32_t>(bytes[k]) & 0xFFu);
    }
    return word;
}

// The three parts of an instruction from its kInstructionWordBytes bytes.
template <typename Byte>
constexpr InstructionWords instruction_words_from_bytes(const Byte* bytes) {
    return {
        word_from_bytes(bytes, kControlWordBytes),
        word_from_bytes(bytes + kControlWordBytes, kOpcodeWordBytes),
        word_from_bytes(bytes + kControlWordBytes + kOpcodeWordBytes, kLengthWordBytes),
    };
}

// ---- Register sequences of the control commands ----

struct RegisterWrite {
    int offset;
    int value;
};

constexpr bool operator==(const RegisterWrite& a, const RegisterWrite& b) {
    return a.offset == b.offset && a.value == b.value;
}

constexpr bool is_load_target(int target) {
    return vocabulary::is_target(target);
}

// The byte count of one word of a memory.
constexpr int word_bytes_of_target(int target) {
    return vocabulary::is_target(target) ? vocabulary::memory(target).word_bytes
                                         : kRegisterWordBytes;
}

// A bank's load writes its words to registers 0 up: a load of `words` words gives registers 0 to
// words - 1, the bank's registers at most. An instruction that selects any other register gets
// what the bank held before.
constexpr int registers_loaded(std::size_t words) {
    return words < static_cast<std::size_t>(kRegistersPerBank) ? static_cast<int>(words)
                                                               : kRegistersPerBank;
}

constexpr bool register_loaded(int reg, std::size_t words) {
    return reg >= 0 && reg < registers_loaded(words);
}

// Opening a load: the reset, the memory's word size, the target and load address 0.
using BeginLoadWrites = std::array<RegisterWrite, 4>;

constexpr BeginLoadWrites begin_load_writes(int target) {
    return {{{REG_RESET, 0},
             {REG_WORD_BYTES, word_bytes_of_target(target)},
             {REG_TARGET, target},
             {REG_LOAD_ADDRESS, 0}}};
}

// The target whose opening is exactly these writes; -1 when they open no memory.
constexpr int opened_target(const BeginLoadWrites& writes) {
    for (int target = TARGET_INSTRUCTIONS; target <= TARGET_PHASE_B; ++target) {
        BeginLoadWrites expected = begin_load_writes(target);
        bool same = true;
        for (std::size_t k = 0; k < expected.size(); ++k) same = same && expected[k] == writes[k];
        if (same) return target;
    }
    return -1;
}

constexpr std::array<RegisterWrite, 1> kEndLoadWrites = {{{REG_LOAD_END, 0}}};

// Told from an opening by its word size of 0xFF.
constexpr std::array<RegisterWrite, 6> kRunWrites = {{{REG_RESET, 0},
                                                      {REG_WORD_BYTES, 0xFF},
                                                      {REG_TARGET, 0xFF},
                                                      {REG_LOAD_ADDRESS, 0xFF},
                                                      {REG_LOAD_END, 0},
                                                      {REG_RUN, 0}}};

constexpr std::array<RegisterWrite, 1> kHaltWrites = {{{REG_RESET, 0}}};

}  // namespace ddspulse::layout

#endif

// The board's facts as constexpr tables, each fact once: the ports and registers, the
// memories, the instruction word's fields with their ranges, the length rule's constants, the
// result codes and the trace's tokens. Everything that needs one of these reads it here: the
// drivers, the board library, the program library, the tools and, through
// ddspulse_vocabulary_json, the Python package.
//
// Header only, with nothing that needs the C++ runtime library.
#ifndef DDSPULSE_BOARD_VOCABULARY_H
#define DDSPULSE_BOARD_VOCABULARY_H

#include <cstddef>
#include <cstdint>
#include <limits>

#include "ddspulse/board_facts.h"
#include "ddspulse/result_codes.h"

namespace ddspulse::vocabulary {

// ---- Ports and registers ----

constexpr int kBoardPorts = DDSPULSE_BOARD_PORTS;
constexpr unsigned kDefaultPortBase = DDSPULSE_DEFAULT_PORT_BASE;
// The highest base whose eight ports all lie below 0x10000.
constexpr unsigned kHighestPortBase = 0x10000 - kBoardPorts;
constexpr int kUnusedOffset = 5;

struct Register {
    int offset;
    const char* name;  // as messages name the port
};

// By offset; port 0 is named for the writes, the status read being its only other use.
constexpr Register kRegisters[kBoardPorts] = {{REG_RESET, "RESET"},
                                              {REG_RUN, "RUN"},
                                              {REG_WORD_BYTES, "WORD_BYTES"},
                                              {REG_TARGET, "TARGET"},
                                              {REG_LOAD_ADDRESS, "LOAD_ADDRESS"},
                                              {kUnusedOffset, "offset 5"},
                                              {REG_DATA, "DATA"},
                                              {REG_LOAD_END, "LOAD_END"}};

// ---- The clock ----

constexpr double kLeastClockMhz = DDSPULSE_LEAST_CLOCK_MHZ;
constexpr double kMostClockMhz = DDSPULSE_MOST_CLOCK_MHZ;
constexpr double kLikelyHzAboveMhz = DDSPULSE_LIKELY_HZ_ABOVE_MHZ;

// Written so that NaN fails the test too.
constexpr bool is_board_clock(double mhz) {
    return mhz >= kLeastClockMhz && mhz <= kMostClockMhz;
}

// A clock or frequency in MHz that is more likely a number of Hz: large, but a number (no slip
// of units gives an infinity).
constexpr bool looks_like_hz(double mhz) {
    return mhz > kLikelyHzAboveMhz && mhz <= std::numeric_limits<double>::max();
}

// ---- Memories ----

constexpr int kRegisterWordBytes = 4;
constexpr int kInstructionWordBytes = 10;
// The instruction word's three parts, sent in this order.
constexpr int kControlWordBytes = 3;
constexpr int kOpcodeWordBytes = 3;
constexpr int kLengthWordBytes = 4;
constexpr int kRegistersPerBank = 16;

struct Memory {
    int target;             // as board_begin_load takes it
    const char* key;        // the program file's key
    const char* label;      // as messages name it
    const char* entry;      // what one word of it is
    const char* value_key;  // a register's value in the program file; "" for instructions
    int word_bytes;
    int registers;  // the registers it holds; 0 for the instruction memory, held by count
};

// By target.
constexpr Memory kMemories[] = {
    {TARGET_INSTRUCTIONS, "instructions", "the instruction memory", "instruction", "",
     kInstructionWordBytes, 0},
    {TARGET_FREQUENCY, "frequency_registers", "the frequency registers", "frequency register",
     "mhz", kRegisterWordBytes, kRegistersPerBank},
    {TARGET_PHASE_A, "phase_bank_a", "phase bank A", "phase register", "degrees",
     kRegisterWordBytes, kRegistersPerBank},
    {TARGET_PHASE_B, "phase_bank_b", "phase bank B", "phase register", "degrees",
     kRegisterWordBytes, kRegistersPerBank},
};
constexpr int kMemoryCount = static_cast<int>(sizeof kMemories / sizeof kMemories[0]);

constexpr bool is_target(int target) {
    return target >= 0 && target < kMemoryCount;
}

// For a target that is_target accepts.
constexpr const Memory& memory(int target) {
    return kMemories[target];
}

// ---- The length rule ----

// The board runs an instruction for its stored count of clock cycles and kCyclesBeyondCount
// more; the count lies from kMinCount to kMaxCount.
constexpr double kMinCount = 2.0;
constexpr double kMaxCount = 4294967295.0;
constexpr std::uint32_t kCyclesBeyondCount = 3;

// Frequency and phase words are fractions of the clock or of a full turn, scaled by 2^32.
constexpr double kWordScale = 4294967296.0;

// ---- The instruction word's fields ----

// A field of a word: `width` bits from bit `low` up.
struct Field {
    int low;
    int width;

    constexpr std::uint32_t mask() const {
        return static_cast<std::uint32_t>((std::uint64_t{1} << width) - 1u);
    }
    constexpr std::uint32_t put(std::uint32_t value) const { return (value & mask()) << low; }
    constexpr std::uint32_t get(std::uint32_t word) const { return (word >> low) & mask(); }
};

enum class WordPart { control, opcode, length };

struct InstructionField {
    const char* argument;  // board_load_instruction's argument
    const char* key;       // the program file's key
    WordPart part;
    Field bits;
    // The accepted range: of the operand as stored, and of the length as its count.
    long long low;
    long long high;
};

// In board_load_instruction's order, which is the order the library checks them in. The
// channel bits are active-low: set when the channel is disabled.
constexpr InstructionField kFreqReg{"freq_reg", "frequency_register", WordPart::control, {20, 4},
                                    0,          kRegistersPerBank - 1};
constexpr InstructionField kPhaseAReg{
    "phase_a_reg", "phase_a_register", WordPart::control, {16, 4}, 0, kRegistersPerBank - 1};
constexpr InstructionField kEnableA{"enable_a", "channel_a", WordPart::control, {11, 1}, 0, 1};
constexpr InstructionField kPhaseBReg{
    "phase_b_reg", "phase_b_register", WordPart::control, {12, 4}, 0, kRegistersPerBank - 1};
constexpr InstructionField kEnableB{"enable_b", "channel_b", WordPart::control, {10, 1}, 0, 1};
constexpr InstructionField kFlags{"flags", "flags", WordPart::control, {0, 10}, 0, 1023};
constexpr InstructionField kOpcode{"opcode", "opcode", WordPart::opcode, {0, 4}, 0, 8};
constexpr InstructionField kOperand{"data", "operand", WordPart::opcode, {4, 20}, 0, 0xFFFFF};
constexpr InstructionField kLength{"length_ns",
                                   "length_ns",
                                   WordPart::length,
                                   {0, 32},
                                   static_cast<long long>(kMinCount),
                                   static_cast<long long>(kMaxCount)};

constexpr const InstructionField* kInstructionFields[] = {&kFreqReg,   &kPhaseAReg, &kEnableA,
                                                          &kPhaseBReg, &kEnableB,   &kFlags,
                                                          &kOpcode,    &kOperand,   &kLength};

struct OperandAdjustment {
    int opcode;
    int less;  // the operand is stored less this
};

constexpr OperandAdjustment kOperandAdjustments[] = {{2, 1}, {7, 2}};

constexpr int operand_adjustment(int opcode) {
    for (const OperandAdjustment& a : kOperandAdjustments) {
        if (a.opcode == opcode) return a.less;
    }
    return 0;
}

// ---- Result codes ----

struct ResultCode {
    const char* symbol;
    int value;
    int from;  // DDSPULSE_FROM_* mask
    const char* text;
};

#define DDSPULSE_RESULT_ROW(symbol, value, from, text) \
    { #symbol, value, from, text }
constexpr ResultCode kResultCodes[] = {
    DDSPULSE_RESULT_CODES(DDSPULSE_RESULT_ROW, DDSPULSE_RESULT_SEPARATOR)};
#undef DDSPULSE_RESULT_ROW

constexpr const char* result_text(int code) {
    for (const ResultCode& r : kResultCodes) {
        if (r.value == code) return r.text;
    }
    return DDSPULSE_UNKNOWN_RESULT_TEXT;
}

// ---- The tables' own order ----

namespace detail {

constexpr bool registers_by_offset() {
    for (int k = 0; k < kBoardPorts; ++k) {
        if (kRegisters[k].offset != k) return false;
    }
    return true;
}

constexpr bool memories_by_target() {
    for (int k = 0; k < kMemoryCount; ++k) {
        if (kMemories[k].target != k) return false;
    }
    return true;
}

constexpr bool result_values_distinct() {
    for (const ResultCode& a : kResultCodes) {
        for (const ResultCode& b : kResultCodes) {
            if (&a != &b && a.value == b.value) return false;
        }
    }
    return true;
}

}  // namespace detail

static_assert(detail::registers_by_offset(), "kRegisters is indexed by offset");
static_assert(detail::memories_by_target(), "kMemories is indexed by target");
static_assert(detail::result_values_distinct(), "each result code has a value of its own");

// ---- The trace ----

// One line per driver call, as the simulator writes it and the decoder reads it:
// "InitMorvix -> R", "CloseMorvix -> R", "kx_outp 0xPPPP 0xVV -> R", "kx_inp 0xPPPP -> R".
constexpr const char* kTraceOpen = "InitMorvix";
constexpr const char* kTraceClose = "CloseMorvix";
constexpr const char* kTraceWrite = "kx_outp";
constexpr const char* kTraceRead = "kx_inp";
constexpr const char* kTraceResultArrow = " -> ";
constexpr int kTracePortDigits = 4;
constexpr int kTraceValueDigits = 2;

}  // namespace ddspulse::vocabulary

#endif

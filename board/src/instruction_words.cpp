// Pulse-program instructions: argument checks, the 10-byte instruction word, numbering.
#include <climits>
#include <cstdint>

#include "board_state.h"
#include "register_word.h"

namespace {

struct InstructionWord {
    std::uint32_t control;  // 24 bits
    std::uint32_t opcode;   // 24 bits
    std::uint32_t length;   // 32 bits
};

constexpr long long kMaxOperand = 0xFFFFF;
constexpr double kMinCount = 2.0;
constexpr double kMaxCount = 4294967295.0;

bool in_range(int value, int low, int high) {
    return value >= low && value <= high;
}

// The operand as stored: opcodes 2 and 7 store data - 1 and data - 2.
long long stored_operand(int opcode, int data) {
    long long adjustment = opcode == 2 ? 1 : opcode == 7 ? 2 : 0;
    return static_cast<long long>(data) - adjustment;
}

std::uint32_t control_word(int freq_reg, int phase_a_reg, int enable_a, int phase_b_reg,
                           int enable_b, int flags) {
    // The channel bits are active-low: set when the channel is disabled.
    auto u = [](int v) { return static_cast<std::uint32_t>(v); };
    return u(freq_reg) << 20 | u(phase_a_reg) << 16 | u(phase_b_reg) << 12 |
           u(enable_a == 0) << 11 | u(enable_b == 0) << 10 | u(flags);
}

int send_instruction(const InstructionWord& word) {
    if (int r = ddspulse::send_word(word.control, 3)) return r;
    if (int r = ddspulse::send_word(word.opcode, 3)) return r;
    return ddspulse::send_word(word.length, 4);
}

// Checks, sends and numbers one instruction: 0 with *number set, -99, or the driver's failure.
int load_instruction(int freq_reg, int phase_a_reg, int enable_a, int phase_b_reg, int enable_b,
                     int flags, int opcode, int data, double length_ns, int* number) {
    if (!in_range(freq_reg, 0, 15) || !in_range(phase_a_reg, 0, 15) || !in_range(enable_a, 0, 1) ||
        !in_range(phase_b_reg, 0, 15) || !in_range(enable_b, 0, 1) || !in_range(flags, 0, 1023) ||
        !in_range(opcode, 0, 8)) {
        return BOARD_ERR_INVALID_ARGUMENT;
    }
    long long operand = stored_operand(opcode, data);
    if (operand < 0 || operand > kMaxOperand) return BOARD_ERR_INVALID_ARGUMENT;
    double count = length_ns * ddspulse::board_state.clock_ghz - 3.0;
    // Written so that NaN fails the test too.
    if (!(count >= kMinCount && count <= kMaxCount)) return BOARD_ERR_INVALID_ARGUMENT;
    // The count cannot advance past INT_MAX, so no further instruction can be numbered.
    if (ddspulse::board_state.instruction_count == INT_MAX) return BOARD_ERR_INVALID_ARGUMENT;

    InstructionWord word = {
        control_word(freq_reg, phase_a_reg, enable_a, phase_b_reg, enable_b, flags),
        static_cast<std::uint32_t>(operand) << 4 | static_cast<std::uint32_t>(opcode),
        ddspulse::word_from_real(count),
    };
    if (int r = send_instruction(word)) return r;
    *number = ddspulse::board_state.instruction_count++;
    return 0;
}

}  // namespace

extern "C" {

int board_load_instruction(int freq_reg, int phase_a_reg, int enable_a, int phase_b_reg,
                           int enable_b, int flags, int opcode, int data, double length_ns) {
    int number = 0;
    int r = load_instruction(freq_reg, phase_a_reg, enable_a, phase_b_reg, enable_b, flags, opcode,
                             data, length_ns, &number);
    return r != 0 ? r : number;
}

int board_load_instruction_numbered(int freq_reg, int phase_a_reg, int enable_a, int phase_b_reg,
                                    int enable_b, int flags, int opcode, int data, double length_ns,
                                    int* number) {
    if (number == nullptr) return BOARD_ERR_INVALID_ARGUMENT;
    return load_instruction(freq_reg, phase_a_reg, enable_a, phase_b_reg, enable_b, flags, opcode,
                            data, length_ns, number);
}

int board_load_instruction_fixed_b(int freq_reg, int phase_a_reg, int enable_a, int flags,
                                   int opcode, int data, double length_ns) {
    return board_load_instruction(freq_reg, phase_a_reg, enable_a, 0, 1, flags, opcode, data,
                                  length_ns);
}

int board_load_instruction_flags_only(int flags, int opcode, int data, double length_ns) {
    return board_load_instruction(0, 0, 1, 0, 1, flags, opcode, data, length_ns);
}

}  // extern "C"

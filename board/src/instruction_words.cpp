// Pulse-program instructions: argument checks, the 10-byte instruction word, numbering.
#include <climits>
#include <cstdint>

#include "board_state.h"
#include "register_word.h"
#include "word_layout.h"

namespace {

namespace layout = ddspulse::layout;

// The parts go out in the order instruction_words_from_bytes reads them back: control, opcode,
// length. A failed write ends the instruction partway, with the earlier bytes already sent.
DDSPULSE_ALWAYS_INLINE int send_instruction(const layout::InstructionWords& word) {
    using ddspulse::send_word;
    const PortAddress port = ddspulse::data_port();
    if (int r = send_word<layout::kControlWordBytes>(port, word.control)) return r;
    if (int r = send_word<layout::kOpcodeWordBytes>(port, word.opcode)) return r;
    return send_word<layout::kLengthWordBytes>(port, word.length);
}

// Checks, sends and numbers one instruction: 0 with *number set, -99, or the driver's failure.
DDSPULSE_ALWAYS_INLINE int load_instruction(int freq_reg, int phase_a_reg, int enable_a,
                                            int phase_b_reg, int enable_b, int flags, int opcode,
                                            int data, double length_ns, int* number) {
    const double clock_ghz = ddspulse::board_state.clock_ghz;
    // Checked before the first byte goes out, so a refused instruction writes nothing to the board
    // and uses up no number.
    if (layout::first_argument_fault(freq_reg, phase_a_reg, enable_a, phase_b_reg, enable_b, flags,
                                     opcode, data, length_ns,
                                     clock_ghz) != layout::ArgumentFault::none) {
        return BOARD_ERR_INVALID_ARGUMENT;
    }
    // The count cannot advance past INT_MAX, so no further instruction can be numbered.
    const int count = ddspulse::board_state.instruction_count;
    if (count == INT_MAX) return BOARD_ERR_INVALID_ARGUMENT;

    // The operand and the length are converted here just as the check converted them, with the
    // same clock value, so the length count is known to be in range and takes the direct cast in
    // length_word_from_count.
    const layout::InstructionFields fields = {
        freq_reg,
        phase_a_reg,
        enable_a,
        phase_b_reg,
        enable_b,
        flags,
        opcode,
        static_cast<std::uint32_t>(layout::stored_operand(opcode, data)),
        layout::length_word_from_count(layout::length_count(length_ns, clock_ghz)),
    };
    // The count moves on only after the whole word is sent. On a failure it and *number stay as
    // they were, and the next instruction that succeeds gets this number.
    if (int r = send_instruction(layout::encode_instruction(fields))) return r;
    // Nothing calls back into the library, so the count read above is still the count.
    ddspulse::board_state.instruction_count = count + 1;
    *number = count;
    return 0;
}

}  // namespace

extern "C" {

// Returns the number and the failure codes through one int. Numbers start at 0 after
// board_begin_load opens the instruction memory, so 0 here means the first instruction was loaded.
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
    // Refused before anything is sent, since the number could not be handed back after the load.
    if (number == nullptr) return BOARD_ERR_INVALID_ARGUMENT;
    return load_instruction(freq_reg, phase_a_reg, enable_a, phase_b_reg, enable_b, flags, opcode,
                            data, length_ns, number);
}

// Channel B is held at phase register 0 and enabled, which leaves its active-low disable bit
// clear.
int board_load_instruction_fixed_b(int freq_reg, int phase_a_reg, int enable_a, int flags,
                                   int opcode, int data, double length_ns) {
    return board_load_instruction(freq_reg, phase_a_reg, enable_a, 0, 1, flags, opcode, data,
                                  length_ns);
}

// Register 0 is selected throughout and both channels are enabled. As the channel bits are
// active-low, the control word then carries nothing but the flags.
int board_load_instruction_flags_only(int flags, int opcode, int data, double length_ns) {
    return board_load_instruction(0, 0, 1, 0, 1, flags, opcode, data, length_ns);
}

}  // extern "C"

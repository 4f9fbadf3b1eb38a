// One call of the board library judged as the whole check judges the same values in a program,
// for a binding that names the argument it refuses: each problem's place is the argument's
// name in board.h ("freq_reg", "mhz"), or empty for the instruction as a whole.
#ifndef DDSPULSE_PROGRAM_CALL_CHECK_H
#define DDSPULSE_PROGRAM_CALL_CHECK_H

#include "ddspulse/program/problem.h"

namespace ddspulse::program {

// The arguments of board_load_instruction, each as wide as a binding may give it.
struct InstructionArguments {
    long long freq_reg, phase_a_reg, enable_a, phase_b_reg, enable_b, flags, opcode, data;
    double length_ns;
};

// board_set_port_base and board_set_clock_mhz for a board to drive.
Problems check_board_call(long long port_base, double clock_mhz);

// board_load_frequency or board_load_phase (`target`) as the load's word `index` (0 first).
Problems check_register_call(double clock_mhz, int target, long long index, double value);

// board_load_instruction; problems in argument order.
Problems check_instruction_call(double clock_mhz, const InstructionArguments& arguments);

}  // namespace ddspulse::program

#endif

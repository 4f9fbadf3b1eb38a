// The arguments of board_load_instruction as one value, for tables of test cases.
#ifndef DDSPULSE_TESTS_INSTRUCTION_ARGS_H
#define DDSPULSE_TESTS_INSTRUCTION_ARGS_H

#include "ddspulse/board.h"

// The members stand in the order of board_load_instruction's parameters, so a braced row in a
// table reads like the call itself; reordering them would silently change such rows.
struct Instruction {
    int freq_reg;
    int phase_a_reg;
    int enable_a;
    int phase_b_reg;
    int enable_b;
    int flags;
    int opcode;
    int data;
    double length_ns;
};

// Returns the library's result untouched, so tests can check refusals too.
inline int load_instruction(const Instruction& i) {
    return board_load_instruction(i.freq_reg, i.phase_a_reg, i.enable_a, i.phase_b_reg, i.enable_b,
                                  i.flags, i.opcode, i.data, i.length_ns);
}

// The number pointer is passed on as given.
inline int load_instruction_numbered(const Instruction& i, int* number) {
    return board_load_instruction_numbered(i.freq_reg, i.phase_a_reg, i.enable_a, i.phase_b_reg,
                                           i.enable_b, i.flags, i.opcode, i.data, i.length_ns,
                                           number);
}

#endif

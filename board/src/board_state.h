// The library's process-wide state and the one way it writes a register.
#ifndef DDSPULSE_BOARD_STATE_H
#define DDSPULSE_BOARD_STATE_H

#include "ddspulse/board.h"

namespace ddspulse {

struct BoardState {
    int port_base;
    double clock_ghz;  // cycles per nanosecond: the clock in MHz over 1000
    int instruction_count;
};

extern BoardState board_state;

// The port of a register: port_base + offset, taken modulo 65536.
PortAddress register_port(int offset);

// One byte to one register; the driver's result unchanged.
int write_register(int offset, int value);

}  // namespace ddspulse

#endif

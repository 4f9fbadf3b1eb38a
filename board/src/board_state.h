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

// Hidden where the platform has the notion: the library reaches its state directly, not through
// the table of symbols another module could replace.
#if defined(__GNUC__) && !defined(_WIN32)
extern __attribute__((visibility("hidden"))) BoardState board_state;
#else
extern BoardState board_state;
#endif

// The port of a register: base + offset, taken modulo 65536.
// Inline, as every byte on the bus passes through here.
inline PortAddress port_of(int base, int offset) {
    // Unsigned arithmetic: any port base wraps modulo 65536 without overflow.
    unsigned sum = static_cast<unsigned>(base) + static_cast<unsigned>(offset);
    return static_cast<PortAddress>(sum & 0xFFFFu);
}

inline PortAddress register_port(int offset) {
    return port_of(board_state.port_base, offset);
}

// One byte to one register; the driver's result unchanged.
inline int write_register(int offset, int value) {
    return kx_outp(register_port(offset), value);
}

}  // namespace ddspulse

#endif

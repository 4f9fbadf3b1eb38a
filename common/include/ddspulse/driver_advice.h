// What both drivers say on standard error when they refuse a call for a reason the caller can
// mend, in the same words: once, not again at each of the calls that follow, since a program
// that forgot InitMorvix or drives another port base fails thousands of calls in a row.
//
// The C library only: the simulator, which needs nothing beyond libc, uses these too.
#ifndef DDSPULSE_DRIVER_ADVICE_H
#define DDSPULSE_DRIVER_ADVICE_H

#include <cstdio>

#include "board_vocabulary.h"

namespace ddspulse::driver_advice {

// `driver` names the library ("KXIODRV simulator"), `call` the refused operation.
inline void tell_not_open(const char* driver, const char* call) {
    std::fprintf(stderr,
                 "%s: %s: the driver is not open, open it first with InitMorvix (until then "
                 "every call returns %d)\n",
                 driver, call, KXIODRV_PORTIO_NOT_OPEN);
}

// A port outside the eight from the driver's base: the library's port base and the driver's
// disagree.
inline void tell_outside_board(const char* driver, const char* call, unsigned port, unsigned base) {
    unsigned last = base + static_cast<unsigned>(vocabulary::kBoardPorts) - 1;
    std::fprintf(stderr,
                 "%s: %s to port 0x%x: not one of the board's eight ports 0x%x-0x%x (%d): the "
                 "driver is at port base 0x%x, which KXIODRV_PORT_BASE sets (%s when unset); "
                 "set KXIODRV_PORT_BASE to the board's port base before InitMorvix, or give the "
                 "library the driver's base with board_set_port_base(0x%x)\n",
                 driver, call, port, base, last, KXIODRV_PORTIO_OUTSIDE_BOARD, base,
                 DDSPULSE_DEFAULT_PORT_BASE_TEXT, base);
}

}  // namespace ddspulse::driver_advice

#endif

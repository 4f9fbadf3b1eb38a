// What both drivers say on standard error when they refuse a call for a reason the caller can
// mend, in the same words: once, not again at each of the calls that follow, since a program
// that forgot InitMorvix or drives another port base fails thousands of calls in a row.
//
// The C library only: the simulator, which needs nothing beyond libc, uses these too.
#ifndef DDSPULSE_DRIVER_ADVICE_H
#define DDSPULSE_DRIVER_ADVICE_H

#include <cstdarg>
#include <cstdio>

#ifndef _WIN32
#include <signal.h>
#include <time.h>
#endif

#include "board_vocabulary.h"

namespace ddspulse::driver_advice {

// One line on standard error. A standard error that nobody reads (a pipe whose reader has gone)
// loses the line: the SIGPIPE its write raises is held back and taken, so that the caller gets
// the refusal's result and is never killed for advice it did not ask for.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
inline void
tell(const char* format, ...) {
#ifndef _WIN32
    sigset_t pipe_signal, before, pending;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    bool held = pthread_sigmask(SIG_BLOCK, &pipe_signal, &before) == 0;
    bool pending_before = held && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
#endif
    std::va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fflush(stderr);
#ifndef _WIN32
    if (held) {
        if (!pending_before && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now = {0, 0};
            sigtimedwait(&pipe_signal, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
#endif
}

// `driver` names the library ("KXIODRV simulator"), `call` the refused operation.
inline void tell_not_open(const char* driver, const char* call) {
    tell(
        "%s: %s: the driver is not open, open it first with InitMorvix (until then "
        "every call returns %d)\n",
        driver, call, KXIODRV_PORTIO_NOT_OPEN);
}

// A port outside the eight from the driver's base: the library's port base and the driver's
// disagree.
inline void tell_outside_board(const char* driver, const char* call, unsigned port, unsigned base) {
    unsigned last = base + static_cast<unsigned>(vocabulary::kBoardPorts) - 1;
    tell(
        "%s: %s to port 0x%x: not one of the board's eight ports 0x%x-0x%x (%d): the "
        "driver is at port base 0x%x, which KXIODRV_PORT_BASE sets (%s when unset); "
        "set KXIODRV_PORT_BASE to the board's port base before InitMorvix, or give the "
        "library the driver's base with board_set_port_base(0x%x)\n",
        driver, call, port, base, last, KXIODRV_PORTIO_OUTSIDE_BOARD, base,
        DDSPULSE_DEFAULT_PORT_BASE_TEXT, base);
}

}  // namespace ddspulse::driver_advice

#endif

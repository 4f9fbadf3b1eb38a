/* Every result code of the two drivers (the port-I/O driver for the real board and the board
 * simulator) and of the board library: its symbol, its value, which of them return it, and
 * what it means. ddspulse_result_text (board.h) gives the meaning at run time.
 *
 * The drivers' refusals are all negative, so none can be taken for a byte that kx_inp read
 * (0 to 255); the library's own refusal is far below them. Plain C, nothing to link. */
#ifndef DDSPULSE_RESULT_CODES_H
#define DDSPULSE_RESULT_CODES_H

#include "ddspulse/board_facts.h"

/* Who returns a code: a mask of these. */
#define DDSPULSE_FROM_PORTIO 1
#define DDSPULSE_FROM_SIMULATOR 2
#define DDSPULSE_FROM_LIBRARY 4
#define DDSPULSE_FROM_DRIVERS (DDSPULSE_FROM_PORTIO | DDSPULSE_FROM_SIMULATOR)

/* X(symbol, value, returned by, meaning): one row per code, SEP between rows. */
/* clang-format off */
#define DDSPULSE_RESULT_CODES(X, SEP)                                                             \
    X(DDSPULSE_DONE, 0, DDSPULSE_FROM_DRIVERS | DDSPULSE_FROM_LIBRARY,                            \
      "done") SEP                                                                                 \
    X(KXIODRV_PORTIO_NOT_OPEN, -1, DDSPULSE_FROM_DRIVERS,                                         \
      "the driver is not open, open it first with InitMorvix (none succeeded yet, or "            \
      "CloseMorvix came since); from the simulator also: a setting in the environment was not "   \
      "accepted, or the trace cannot be written: every call fails until an InitMorvix starts "    \
      "afresh") SEP                                                                               \
    X(KXIODRV_PORTIO_OUTSIDE_BOARD, -2, DDSPULSE_FROM_DRIVERS,                                    \
      "the port is not one of the board's eight from the driver's port base, which "              \
      "KXIODRV_PORT_BASE sets (" DDSPULSE_DEFAULT_PORT_BASE_TEXT " when unset): set it to the "   \
      "board's port base before InitMorvix, or give the library the driver's base with "          \
      "board_set_port_base") SEP                                                                  \
    X(KXIODRV_PORTIO_NO_PERMISSION, -3, DDSPULSE_FROM_PORTIO,                                     \
      "no permission for the ports (neither root nor CAP_SYS_RAWIO)") SEP                         \
    X(KXIODRV_PORTIO_BAD_PORT_BASE, -4, DDSPULSE_FROM_DRIVERS,                                    \
      "KXIODRV_PORT_BASE is not accepted") SEP                                                    \
    X(KXIODRV_PORTIO_PORTS_UNAVAILABLE, -5, DDSPULSE_FROM_PORTIO,                                 \
      "the kernel would not grant or take back the ports for another reason; after "              \
      "CloseMorvix the driver is closed all the same, but the thread that opened it may keep "    \
      "access to the ports until it ends") SEP                                                    \
    X(KXIODRV_PORTIO_NOT_A_BYTE, -6, DDSPULSE_FROM_DRIVERS,                                       \
      "the value is not a byte (0 to 255)") SEP                                                   \
    X(KXIODRV_PORTIO_OTHER_THREAD, -7, DDSPULSE_FROM_DRIVERS,                                     \
      "called from another thread than the one whose InitMorvix opened the driver (a "            \
      "child made by fork is not refused: it starts with the driver closed)") SEP                 \
    X(KXIODRV_PORTIO_BOARD_HELD, -8, DDSPULSE_FROM_DRIVERS,                                       \
      "the board is held by another process: one of these eight ports is held through the "       \
      "port-I/O driver's lock file (or its lock file or folder cannot be used), or the "          \
      "simulator's trace file is being written by another process; the message names the "        \
      "holder's process id, or what is wrong with the file") SEP                                  \
    X(BOARD_ERR_INVALID_ARGUMENT, -99, DDSPULSE_FROM_LIBRARY,                                     \
      "an argument out of range; nothing was written")
/* clang-format on */

/* What ddspulse_result_text gives for a value that is none of the codes above. */
#define DDSPULSE_UNKNOWN_RESULT_TEXT "not a result code of the drivers or the board library"

#define DDSPULSE_RESULT_ENUMERATOR(symbol, value, from, text) symbol = (value)
#define DDSPULSE_RESULT_SEPARATOR ,

#ifdef __cplusplus
extern "C" {
#endif

enum { DDSPULSE_RESULT_CODES(DDSPULSE_RESULT_ENUMERATOR, DDSPULSE_RESULT_SEPARATOR) };

#ifdef __cplusplus
}
#endif

#endif

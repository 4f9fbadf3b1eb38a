/* Board access library for the DDS pulse-programmer board.
 *
 * Plain functions that turn a clock, frequencies, phases and pulse
 * instructions into single-byte writes to the board's eight I/O ports,
 * through the board driver. The header is plain C, callable from C, C++,
 * Python's ctypes and other lab environments.
 *
 * Units: clock and frequencies in MHz, phases in degrees, instruction
 * lengths in nanoseconds.
 *
 * Results of operations that write to the board: 0 on success; the
 * driver's nonzero result, unchanged, when a port write failed (the
 * remaining writes of that operation are skipped); or
 * BOARD_ERR_INVALID_ARGUMENT when an argument is out of range (nothing
 * is written). A successful instruction load returns the instruction's
 * number (0 or more) in place of 0. */
#ifndef DDSPULSE_BOARD_H
#define DDSPULSE_BOARD_H

#include "kxiodrv.h"

/* The library's version. A program or binding that loads the shared library can compare
 * board_library_version() with the version it was written for. */
#define DDSPULSE_VERSION_MAJOR 1
#define DDSPULSE_VERSION_MINOR 0
#define DDSPULSE_VERSION_PATCH 0

/* Marks the library's public functions: the shared library exports these and nothing else.
 * A Windows program that uses the DLL is compiled with DDSPULSE_BOARD_SHARED (the
 * ddspulse::board_shared target says so). */
#if defined(_WIN32)
#if defined(DDSPULSE_BOARD_BUILDING_SHARED)
#define BOARD_API __declspec(dllexport)
#elif defined(DDSPULSE_BOARD_SHARED)
#define BOARD_API __declspec(dllimport)
#else
#define BOARD_API
#endif
#elif defined(__GNUC__)
#define BOARD_API __attribute__((visibility("default")))
#else
#define BOARD_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Register offsets from the port base. Offset 5 is never accessed. */
enum {
    REG_STATUS = 0, /* read by board_read_status */
    REG_RESET = 0,
    REG_RUN = 1,
    REG_WORD_BYTES = 2,
    REG_TARGET = 3,
    REG_LOAD_ADDRESS = 4,
    REG_DATA = 6,
    REG_LOAD_END = 7
};

/* The board's four memories, as passed to board_begin_load. */
enum { TARGET_INSTRUCTIONS = 0, TARGET_FREQUENCY = 1, TARGET_PHASE_A = 2, TARGET_PHASE_B = 3 };

enum { BOARD_ERR_INVALID_ARGUMENT = -99 };

/* Board state. The port base starts at 0x340 and the clock at 127 MHz. */
BOARD_API void board_set_port_base(int base);
BOARD_API void board_set_clock_mhz(double mhz);

/* Control commands. */
BOARD_API int board_begin_load(int target);
BOARD_API int board_end_load(void);
BOARD_API int board_run(void);
BOARD_API int board_halt(void);
BOARD_API int board_read_status(void);

/* Frequency and phase registers: each call loads the next register of the open load. */
BOARD_API int board_load_frequency(double mhz);
BOARD_API int board_load_phase(double degrees);

/* Pulse-program instructions. */
BOARD_API int board_load_instruction(int freq_reg, int phase_a_reg, int enable_a, int phase_b_reg,
                                     int enable_b, int flags, int opcode, int data,
                                     double length_ns);
BOARD_API int board_load_instruction_fixed_b(int freq_reg, int phase_a_reg, int enable_a, int flags,
                                             int opcode, int data, double length_ns);
BOARD_API int board_load_instruction_flags_only(int flags, int opcode, int data, double length_ns);

/* The full form, with the instruction's number handed back through `number` instead of as
 * the result, so that a positive driver failure can never be taken for a number. Returns 0
 * (and sets *number), BOARD_ERR_INVALID_ARGUMENT (nothing written; also when number is NULL)
 * or the driver's nonzero result unchanged. Writes exactly what board_load_instruction writes. */
BOARD_API int board_load_instruction_numbered(int freq_reg, int phase_a_reg, int enable_a,
                                              int phase_b_reg, int enable_b, int flags, int opcode,
                                              int data, double length_ns, int* number);

/* DDSPULSE_VERSION_MAJOR * 10000 + DDSPULSE_VERSION_MINOR * 100 + DDSPULSE_VERSION_PATCH of
 * the library that is linked or loaded. */
BOARD_API int board_library_version(void);

#ifdef __cplusplus
}
#endif

#endif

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
 * The driver: the program opens it with InitMorvix() before the first
 * call below and closes it with CloseMorvix() after the last (kxiodrv.h).
 * The library never opens or closes it; it only writes and reads ports.
 *
 * Words: every real value becomes a whole word by truncation toward zero,
 * never by rounding, and 32-bit words keep the low 32 bits of that whole
 * number (a value that is NaN, or whose magnitude is 2^63 or more, gives 0).
 * Each word goes to the data register one byte per write, most significant
 * byte first.
 *
 * Results of operations that write to the board: 0 on success; the
 * driver's nonzero result, unchanged, when a port write failed (the
 * remaining writes of that operation are skipped, and nothing already
 * written is undone); or BOARD_ERR_INVALID_ARGUMENT when an argument is
 * out of range (nothing is written). A successful instruction load returns
 * the instruction's number (0 or more) in place of 0.
 *
 * Threads: the library's state (port base, clock, instruction number) is
 * one per process, so it drives one board at a time, and its functions
 * must be called from one thread at a time; none of them locks. The
 * port-I/O driver serves only the thread that opened it, so with the real
 * board on Linux every call comes from that thread. */
#ifndef DDSPULSE_BOARD_H
#define DDSPULSE_BOARD_H

#include "kxiodrv.h"

/* REG_*, TARGET_*, BOARD_ERR_INVALID_ARGUMENT (an argument out of range; nothing was
 * written) and the drivers' result codes. */
#include "ddspulse/board_facts.h"
#include "ddspulse/result_codes.h"

/* The library's version. A program or binding that loads the shared library can compare
 * board_library_version() with the version it was written for. */
#define DDSPULSE_VERSION_MAJOR 1
#define DDSPULSE_VERSION_MINOR 0
#define DDSPULSE_VERSION_PATCH 0
/* The three as one number, major * 10000 + minor * 100 + patch: 10000 for 1.0.0. */
#define DDSPULSE_VERSION_NUMBER \
    (DDSPULSE_VERSION_MAJOR * 10000 + DDSPULSE_VERSION_MINOR * 100 + DDSPULSE_VERSION_PATCH)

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

/* ---- Board state: nothing is written ---- */

/* The board's first port: the registers are at base + offset, taken modulo 65536, so any int
 * is accepted. The board and the drivers use bases from 0 to 0xfff8, and the port-I/O driver
 * must be given the same base (KXIODRV_PORT_BASE). Starts at DDSPULSE_DEFAULT_PORT_BASE. */
BOARD_API void board_set_port_base(int base);

/* The board's clock in MHz, used by every later frequency word and instruction length.
 * Starts at 127 MHz. Not checked here: give the board's real clock. The program check, the
 * tools and Python take DDSPULSE_LEAST_CLOCK_MHZ to DDSPULSE_MOST_CLOCK_MHZ (board_facts.h). */
BOARD_API void board_set_clock_mhz(double mhz);

/* ---- Control commands ---- */

/* Resets the board, which stops a running program, and opens a load of one memory at its
 * word 0: target is TARGET_INSTRUCTIONS (10-byte words), TARGET_FREQUENCY, TARGET_PHASE_A or
 * TARGET_PHASE_B (4-byte words each). Four writes: RESET 0, WORD_BYTES, TARGET, LOAD_ADDRESS 0.
 * The reset does not clear the memories: words a load does not reach keep their values.
 * TARGET_INSTRUCTIONS numbers the next instruction 0. Returns 0, the driver's failure, or
 * BOARD_ERR_INVALID_ARGUMENT for any other target (nothing written, the board untouched). */
BOARD_API int board_begin_load(int target);

/* Ends the open load: one write of 0 to LOAD_END. Returns 0 or the driver's failure. */
BOARD_API int board_end_load(void);

/* Resets the board and starts the pulse program in instruction memory. Six writes: RESET 0,
 * WORD_BYTES, TARGET and LOAD_ADDRESS 0xff, LOAD_END 0, RUN 0. Returns 0 or the driver's
 * failure. */
BOARD_API int board_run(void);

/* Stops the board: one write of 0 to RESET. Returns 0 or the driver's failure. */
BOARD_API int board_halt(void);

/* Reads the status register (the port base itself). Returns the driver's kx_inp result
 * unchanged: the status byte, 0 to 255, or the driver's negative refusal. */
BOARD_API int board_read_status(void);

/* ---- Frequency and phase registers ----
 * Each call loads the next register of the load that board_begin_load opened, from register 0:
 * one 4-byte word, four writes. A bank holds 16 registers (0 to 15); the library does not count
 * them, so load at most 16 words per load. Any value is accepted: the word
 * truncates and keeps its low 32 bits, so values outside the ranges below wrap around. Returns
 * 0 or the driver's failure. */

/* word = 2^32 * mhz / clock in MHz: from 0 up to (not including) the clock, in steps of
 * clock / 2^32. At a 100 MHz clock, 10 MHz gives 0x19999999. */
BOARD_API int board_load_frequency(double mhz);

/* word = 2^32 * degrees / 360: from 0 up to (not including) 360 degrees, in steps of
 * 360 / 2^32 degrees; -90 gives the word of 270. */
BOARD_API int board_load_phase(double degrees);

/* ---- Pulse-program instructions ----
 * Each call loads the next instruction of the load that board_begin_load(TARGET_INSTRUCTIONS)
 * opened: one 10-byte word, ten writes. Arguments, each checked before anything is written:
 *   freq_reg      frequency register, 0 to 15
 *   phase_a_reg   phase register of bank A (channel A), 0 to 15
 *   enable_a      channel A: 1 on, 0 off (the board's bit is active-low; the library sets it)
 *   phase_b_reg   phase register of bank B (channel B), 0 to 15
 *   enable_b      channel B: 1 on, 0 off
 *   flags         the ten flag outputs, one bit each, 0 to 1023 (0x3ff)
 *   opcode        0 to 8; the library gives opcodes no meaning
 *   data          the operand, such as an earlier instruction's number; stored in 20 bits as
 *                 data - 1 for opcode 2, data - 2 for opcode 7, and data for every other
 *                 opcode, so data is 1 to 1048576 for opcode 2, 2 to 1048577 for opcode 7,
 *                 and 0 to 1048575 (0xfffff) otherwise
 *   length_ns     the instruction's length in ns. The board counts
 *                 count = length_ns * clock_ghz - 3.0 (clock_ghz = the clock in MHz / 1000,
 *                 each step in double precision), which must be from 2 to 4294967295 and is
 *                 stored truncated; the board runs the instruction for count + 3 clock
 *                 cycles. So length_ns lies from
 *                 5 * 1000 / clock_mhz to 4294967298 * 1000 / clock_mhz: at 100 MHz from
 *                 50 ns to 42949672980 ns (about 43 s), in steps of one cycle, 10 ns
 * Returns the instruction's number (0 for the first after board_begin_load), the driver's
 * failure (the number is not used up), or BOARD_ERR_INVALID_ARGUMENT (nothing written, the
 * number not used up; also once 2147483647 instructions have been numbered since
 * board_begin_load). A failure inside the word leaves a partial word on the board: open the
 * load again. */
BOARD_API int board_load_instruction(int freq_reg, int phase_a_reg, int enable_a, int phase_b_reg,
                                     int enable_b, int flags, int opcode, int data,
                                     double length_ns);
/* board_load_instruction with phase B register 0 and channel B on. */
BOARD_API int board_load_instruction_fixed_b(int freq_reg, int phase_a_reg, int enable_a, int flags,
                                             int opcode, int data, double length_ns);
/* board_load_instruction with frequency register 0, phase registers 0, and channels A and B
 * both on: only the flags, the opcode, its operand and the length are chosen. */
BOARD_API int board_load_instruction_flags_only(int flags, int opcode, int data, double length_ns);

/* The full form, with the instruction's number handed back through `number` instead of as
 * the result, so that a positive driver failure can never be taken for a number. Returns 0
 * (and sets *number), BOARD_ERR_INVALID_ARGUMENT (nothing written; also when number is NULL)
 * or the driver's nonzero result unchanged (*number untouched). The arguments' ranges are
 * board_load_instruction's, and it writes exactly what board_load_instruction writes. */
BOARD_API int board_load_instruction_numbered(int freq_reg, int phase_a_reg, int enable_a,
                                              int phase_b_reg, int enable_b, int flags, int opcode,
                                              int data, double length_ns, int* number);

/* DDSPULSE_VERSION_NUMBER of the library that is linked or loaded (10000 for 1.0.0). Writes
 * nothing; any thread. */
BOARD_API int board_library_version(void);

/* What a result of the drivers or of the library means (result_codes.h), as a static text that
 * is never freed; for any other value, DDSPULSE_UNKNOWN_RESULT_TEXT. Writes nothing; any
 * thread. */
BOARD_API const char* ddspulse_result_text(int code);

/* The board's facts (ports, registers, memories, instruction fields, result codes) as one
 * static JSON object, for bindings in other languages. Never freed; any thread. */
BOARD_API const char* ddspulse_vocabulary_json(void);

#ifdef __cplusplus
}
#endif

#endif

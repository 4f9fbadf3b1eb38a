/* Whole programs for the DDS pulse-programmer board, from any language.
 *
 * A program is the text of a program file (TOML or JSON, one schema). Each function takes it
 * whole, NUL-terminated or, in the forms ending in _n, as `length` bytes (a NUL byte among them
 * is refused with its line, never taken as the end), and returns a report as JSON text: UTF-8,
 * NUL-terminated, allocated by the library and given back with ddspulse_program_free. A function
 * returns NULL only when memory ran out. No function throws, prints or exits, and none keeps
 * anything between calls but a stop request (ddspulse_program_request_stop).
 *
 * `format` is "toml", "json" or NULL (JSON when the first byte that is not a blank is "{",
 * else TOML; a UTF-8 byte-order mark before it is passed over). `source_name` is the file
 * name used in messages, NULL for "program", and "" for a text that a program made, whose
 * lines mean nothing to its user: each message then begins at the value's place.
 *
 * Every report has "ok" (true when the program has no errors and, for a load, every write
 * succeeded), "problems" and "warnings": lists of {"line": number or null, "where": text,
 * "message": "FILE:LINE: where: given: why, and what is allowed"}. */
#ifndef DDSPULSE_PROGRAM_H
#define DDSPULSE_PROGRAM_H

#if defined(_WIN32)
#if defined(DDSPULSE_PROGRAM_BUILDING_SHARED)
#define DDSPULSE_PROGRAM_API __declspec(dllexport)
#elif defined(DDSPULSE_PROGRAM_SHARED)
#define DDSPULSE_PROGRAM_API __declspec(dllimport)
#else
#define DDSPULSE_PROGRAM_API
#endif
#elif defined(__GNUC__)
#define DDSPULSE_PROGRAM_API __attribute__((visibility("default")))
#else
#define DDSPULSE_PROGRAM_API
#endif

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The project's version as major * 10000 + minor * 100 + patch. */
DDSPULSE_PROGRAM_API int ddspulse_program_abi_version(void);

/* The whole check: every problem of the program, nothing written, the driver not used. */
DDSPULSE_PROGRAM_API char* ddspulse_program_check(const char* text, const char* format,
                                                  const char* source_name);
DDSPULSE_PROGRAM_API char* ddspulse_program_check_n(const char* text, size_t length,
                                                    const char* format, const char* source_name);

/* The check and, under "board", what the board would hold: the port base and clock, each
 * register's word and realised value, each instruction's fields, words, count, realised
 * duration and start, the total time and the number of bus writes ("board" is null when the
 * program has errors). The same as `ddspulse-load --check --format json`. */
DDSPULSE_PROGRAM_API char* ddspulse_program_dry_run(const char* text, const char* format,
                                                    const char* source_name);
DDSPULSE_PROGRAM_API char* ddspulse_program_dry_run_n(const char* text, size_t length,
                                                      const char* format, const char* source_name);

/* Checks, then loads through the board library: each memory as one load, the end of the load,
 * and the run sequence with {"run": true}. `options_json` is NULL or an object with "run"
 * (bool), "retries" (0 to 100: times a failed memory is sent again from its start),
 * "stop_on_signals" (bool: for the call, from the reading of the program on, SIGINT and
 * SIGTERM, on Windows Ctrl-C and Ctrl-Break, stop the load instead of ending the process; the
 * first such signal gives both back their previous handling, so that a second one acts as it
 * would have without the library, and that handling is restored when the call returns; a
 * signal the process ignores stays ignored), "board" ({"port_base": N, "clock_mhz": X}: the
 * board the caller has open; a program for another port base or clock is refused, with a
 * problem at "board.port_base" or "board.clock_mhz" naming both, and nothing is written),
 * "receipt_instructions" (bool, true unless given: false leaves the receipt's "instructions"
 * null, which at 10^5 instructions is most of its making and reading) and "tool_receipt"
 * (a whole number: the result with which the caller opened the driver it keeps open; the
 * receipt is then the text ddspulse-load --receipt writes, two spaces of indent and a newline
 * at the end, whose "steps" begin with {"step": "open_driver", "result": N} and, after a load
 * that reached the board, end with {"step": "read_status", "result": S}, the status register
 * read once the load ended, which this call then reads). The first failed write stops the
 * load and the board is halted; so does a stop request, before the next word, memory, end of
 * the load or run. A stop request during the reading or the check of the program stops the
 * load before its first write: nothing is written and nothing halted.
 * The caller opens the driver before and closes it after; the status is read only for a
 * "tool_receipt". The board library's state is one per process: make one load at a time, from
 * the thread that opened the driver.
 *
 * Returns the receipt: the check's keys, "source", "sha256" of the text, "port_base",
 * "clock_mhz", the registers and instructions with requested values, words and realised values,
 * "planned_writes", "writes" made, "steps" [{"step", "memory", "attempt", "result", ...}] and
 * "failure": null or {"memory", "entry" (null for an opening or end), "operation", "write",
 * "last_write", "result"}, and "interrupted": null or {"signal", "after_write" (the writes
 * made before the stop, the halt not counted), "memory", "entry" (the register or instruction
 * not sent, or null), "operation" (the call not made: "opening", "word", "end_load" or "run";
 * "check" when the reading or the check was stopped: "memory" is null, "after_write" 0, "steps"
 * empty and "problems" not known)}; "ok" is false then, and "failure" is the write that failed
 * before the stop, if one did. With errors, nothing is written: "steps" is empty. */
DDSPULSE_PROGRAM_API char* ddspulse_program_load(const char* text, const char* format,
                                                 const char* source_name, const char* options_json);
DDSPULSE_PROGRAM_API char* ddspulse_program_load_n(const char* text, size_t length,
                                                   const char* format, const char* source_name,
                                                   const char* options_json);

/* Asks the load in progress, or the next one if none is, to stop: it stops before its next
 * word, halts the board and reports "interrupted" with this signal number (any number but 0,
 * which asks nothing; the first request counts); during its reading or check it stops with
 * nothing written. Safe in a signal handler and from any thread. Every function here but this
 * one and ddspulse_program_free clears the request when it returns, whether it acted on it or
 * not, so that a request never stops a later call; a check or dry run it stopped reports so as
 * its one problem ("where": "check"). */
DDSPULSE_PROGRAM_API void ddspulse_program_request_stop(int signal_number);

/* A whole number as wide as a binding may give one: a C long long, named so that a C89 program
 * with -pedantic includes this header cleanly. */
#if defined(__GNUC__)
__extension__ typedef long long ddspulse_program_whole;
#else
typedef long long ddspulse_program_whole;
#endif

/* One call of the board library (board.h) judged as the whole check judges the same values in
 * a program, for a binding that names the argument it refuses before it calls: the board to
 * drive (board_set_port_base, board_set_clock_mhz), word `index` (0 first) of a frequency or
 * phase load (`target`, board_load_frequency or board_load_phase; a word past the bank's last
 * is refused as the first one past it) or an instruction (board_load_instruction, whose
 * arguments' ranges it judges at this clock; a NaN or infinite length is refused too). The
 * whole numbers are as wide as a binding may give them. Returns a report as above whose
 * problems and warnings have "line" null, "where" the argument's name in board.h ("freq_reg",
 * "mhz", "clock_mhz"; "" for the instruction as a whole), "given", "why" and "message":
 * "where: given: why"; an instruction's problems come in the order of its arguments. */
DDSPULSE_PROGRAM_API char* ddspulse_program_check_board_call(ddspulse_program_whole port_base,
                                                             double clock_mhz);
DDSPULSE_PROGRAM_API char* ddspulse_program_check_register_call(double clock_mhz, int target,
                                                                ddspulse_program_whole index,
                                                                double value);
DDSPULSE_PROGRAM_API char* ddspulse_program_check_instruction_call(
    double clock_mhz, ddspulse_program_whole freq_reg, ddspulse_program_whole phase_a_reg,
    ddspulse_program_whole enable_a, ddspulse_program_whole phase_b_reg,
    ddspulse_program_whole enable_b, ddspulse_program_whole flags, ddspulse_program_whole opcode,
    ddspulse_program_whole data, double length_ns);

/* A report of this library (any of the above) as ddspulse-load writes it: two spaces of
 * indent and a newline at the end, as ddspulse-load --check --format json prints a dry run. A
 * text that is not a JSON object comes back as a report refusing it ("where": "report"). */
DDSPULSE_PROGRAM_API char* ddspulse_program_tool_text(const char* report_json);

/* Frees a text returned by this library; NULL is ignored. */
DDSPULSE_PROGRAM_API void ddspulse_program_free(char* text);

#ifdef __cplusplus
}
#endif

#endif

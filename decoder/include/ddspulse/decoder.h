/* The trace decoder and the timing diagram, from any language.
 *
 * ddspulse_decoder_trace reads a trace of driver calls, as the board simulator writes it, and
 * gives what the board holds after it in one of the forms ddspulse-inspect gives: the listing,
 * the JSON report, the program file, the waveform or the timing diagram.
 * ddspulse_decoder_program_svg and ddspulse_decoder_program_vcd draw the diagram and the
 * waveform of what a program file would load, from its check alone: nothing is written and no
 * driver is used.
 *
 * The output goes to `write`, in pieces, as it is made; each message (an option refused, a
 * trace that cannot be read, a warning about a program file) goes whole, without a line end,
 * to `message` (NULL drops them). Both are called on the caller's thread before the function
 * returns; a `write` that returns anything but 0 stops the output, and the call returns
 * DDSPULSE_DECODER_REFUSED. No function throws, prints or exits, and none keeps anything
 * between calls.
 *
 * `options` is NULL or a list of names and values ending in NULL, e.g. {"clock-mhz", "100",
 * "axis", "linear", NULL}: each as ddspulse-inspect's option of that name takes it, with the
 * same checks and messages. "clock-mhz" and "port-base" (default 0x340) are for a trace; "from",
 * "to" and "axis" choose what the diagram draws. */
#ifndef DDSPULSE_DECODER_H
#define DDSPULSE_DECODER_H

#if defined(_WIN32)
#if defined(DDSPULSE_DECODER_BUILDING_SHARED)
#define DDSPULSE_DECODER_API __declspec(dllexport)
#elif defined(DDSPULSE_DECODER_SHARED)
#define DDSPULSE_DECODER_API __declspec(dllimport)
#else
#define DDSPULSE_DECODER_API
#endif
#elif defined(__GNUC__)
#define DDSPULSE_DECODER_API __attribute__((visibility("default")))
#else
#define DDSPULSE_DECODER_API
#endif

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What a call returns, as ddspulse-inspect's exit status. */
#define DDSPULSE_DECODER_DECODED 0
#define DDSPULSE_DECODER_WARNINGS 1 /* made, but there are warnings (in the output or messages) */
#define DDSPULSE_DECODER_REFUSED 2  /* nothing usable was made: the messages say why */

/* Takes `length` bytes at `bytes`; returns 0 to go on. */
typedef int (*ddspulse_decoder_write)(void* context, const char* bytes, size_t length);

/* The project's version as major * 10000 + minor * 100 + patch. */
DDSPULSE_DECODER_API int ddspulse_decoder_abi_version(void);

/* The trace at `trace_path` as `form`: "listing", "json", "program" (needs "clock-mhz"; the
 * trace's warnings go to `message`, as ddspulse-inspect prints them), "vcd" or "vcd-bits" (a
 * waveform for GTKWave or sigrok; need "clock-mhz") or "svg". */
DDSPULSE_DECODER_API int ddspulse_decoder_trace(const char* trace_path, const char* form,
                                                const char* const* options,
                                                ddspulse_decoder_write write, void* write_context,
                                                ddspulse_decoder_write message,
                                                void* message_context);

/* The diagram of the program whose text is `length` bytes at `text`, at its own port base and
 * clock, titled after `source_name` (NULL for "program"), with the names the program gives
 * beside the numbers. `format` is "toml", "json" or NULL, as for the program library. Takes
 * "from", "to" and "axis". A program with errors is refused, each problem a message; its
 * warnings are messages too. */
DDSPULSE_DECODER_API int ddspulse_decoder_program_svg(
    const char* text, size_t length, const char* format, const char* source_name,
    const char* const* options, ddspulse_decoder_write write, void* write_context,
    ddspulse_decoder_write message, void* message_context);

/* The waveform (VCD) of what the program would load, as ddspulse-load --check --vcd writes it:
 * the instruction memory in program order on the program's clock. Takes "form": "vcd" (the
 * default: the registers and the instruction number as vectors) or "vcd-bits" (each of them as
 * its bits, for readers that take only wires); otherwise as ddspulse_decoder_program_svg. */
DDSPULSE_DECODER_API int ddspulse_decoder_program_vcd(
    const char* text, size_t length, const char* format, const char* source_name,
    const char* const* options, ddspulse_decoder_write write, void* write_context,
    ddspulse_decoder_write message, void* message_context);

#ifdef __cplusplus
}
#endif

#endif

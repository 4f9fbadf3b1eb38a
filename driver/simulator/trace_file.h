// The simulator's trace: one line per driver call, written through at once.
#ifndef KXIODRV_TRACE_FILE_H
#define KXIODRV_TRACE_FILE_H

namespace kxiodrv_sim {

// Creates (truncates) the trace file. Reports on standard error and returns false when it cannot.
bool open_trace(const char* path);

// Appends one formatted line and flushes it; does nothing when no trace is open.
void trace_line(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace kxiodrv_sim

#endif

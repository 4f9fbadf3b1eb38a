// The trace file itself: claimed, created or reopened, appended to, closed. One per process.
//
// Every line is in the file when the call that wrote it returns, so that a trace survives the
// program being killed at any moment. A regular file has one writer: the process that opened
// it holds a lock on it until the close, and no other process opens it for writing meanwhile.
// Each function returns 0, the errno of what failed, or one of the results below.
#ifndef KXIODRV_TRACE_WRITER_H
#define KXIODRV_TRACE_WRITER_H

#include <cstddef>

namespace kxiodrv_sim {

// Another process holds the file: nothing of it was changed.
constexpr int kTraceHeld = -1;
// The file is not the length of its lines: cut short (or written to) behind the simulator's
// back. Nothing more is written to it.
constexpr int kTraceChanged = -2;

// What a refused or failed open found.
struct TraceHolder {
    long pid;  // the process holding the file; 0 when the system does not say
};

// KXIODRV_TRACE as the functions below take their path: UTF-8 on every system (on Windows read
// as UTF-16, whatever the ANSI code page). nullptr when it is unset; valid until the next call.
const char* trace_path_variable();

// Claims the file (created if it is gone), and only then empties it; lines are then written
// through one at a time.
int trace_file_create(const char* path, TraceHolder* holder);

// Claims the file for appending to what it holds (created if it is gone).
int trace_file_reopen(const char* path, TraceHolder* holder);

int trace_file_append(const char* text, std::size_t length);

// Closes the file and lets go of it; kTraceChanged when it was cut short since the last line.
int trace_file_close();

// Lets go of the file without changing it: a forked child's copy of its parent's trace.
void trace_file_abandon();

bool trace_file_is_open();

}  // namespace kxiodrv_sim

#endif

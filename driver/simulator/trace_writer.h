// The trace file itself: created or reopened, appended to, closed. One per process.
//
// Every line is in the file when the call that wrote it returns, so that a trace survives the
// program being killed at any moment. Each function returns 0 or the errno of what failed.
#ifndef KXIODRV_TRACE_WRITER_H
#define KXIODRV_TRACE_WRITER_H

#include <cstddef>

namespace kxiodrv_sim {

// Creates the file (truncating it); lines are then written through one at a time.
int trace_file_create(const char* path);

// Opens the file for appending to what it holds (created if it is gone).
int trace_file_reopen(const char* path);

// From here to the close, lines may go into space reserved ahead in the file, in large steps,
// which the close cuts back to the lines' length; where the system or the file does not allow
// it, they keep being written through. A process killed before the close leaves the rest of
// the reserved space in the file as NUL bytes after the last line.
void trace_file_reserve_ahead();

int trace_file_append(const char* text, std::size_t length);

// Cuts off the reserved space and closes the file.
int trace_file_close();

// Lets go of the file without changing it: a forked child's copy of its parent's trace.
void trace_file_abandon();

bool trace_file_is_open();

}  // namespace kxiodrv_sim

#endif

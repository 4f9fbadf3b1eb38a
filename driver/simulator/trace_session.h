// Which file the trace goes to, when it starts anew, and what happens when it cannot be
// written.
//
// A trace starts at each InitMorvix that opens the simulator (the file created anew) and ends
// at the CloseMorvix that closes it (the file complete and closed). Calls made outside, before
// the process's first InitMorvix or after a CloseMorvix, are appended to the latest trace;
// those before the first InitMorvix begin the trace that it continues.
//
// The trace is the simulated board: while one process writes a trace, no other may open it.
#ifndef KXIODRV_TRACE_SESSION_H
#define KXIODRV_TRACE_SESSION_H

#include "trace_line.h"

namespace kxiodrv_sim {

enum class TraceStart {
    started,
    refused,  // the file cannot be created, after one line on standard error
    held,     // another process holds the file, after one line on standard error naming it
};

// At the process's first call when it is not InitMorvix. path nullptr: no trace.
TraceStart trace_start_before_open(const char* path);

// At each InitMorvix that opens the simulator.
TraceStart trace_start_session(const char* path);

// Whether trace_record wants the call's line: there is a trace, or a broken one whose calls
// must fail.
bool trace_takes_lines();

// Appends one line; outside an open, on the file opened and closed again for it. False when it
// cannot be written, after one line on standard error; the trace is broken from then on, until
// the next trace_start_session.
bool trace_record(const TraceLine& line);

// At the CloseMorvix that closes the simulator. False as trace_record.
bool trace_end_session();

bool trace_broken();

// In a forked child: its parent's trace is not its own. No trace until the child's InitMorvix.
void trace_forget();

}  // namespace kxiodrv_sim

#endif

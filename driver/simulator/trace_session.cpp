/*
 * Decides where each trace line goes, from one state per process. The start functions clear the
 * broken flag, then create the file or continue the open one; trace_record appends to it,
 * reopening a closed file for a single line; trace_end_session closes it but keeps the path, so
 * that later lines still find it. An error in either of the last two goes through fail_trace,
 * after which lines are refused until another start.
 */
#include "trace_session.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "trace_writer.h"

namespace kxiodrv_sim {
namespace {

constexpr std::size_t kPathCapacity = 4096;

struct TraceSession {
    char path[kPathCapacity];  // empty: no trace
    bool session_begun;        // an InitMorvix has opened the simulator in this trace
    bool broken;               // a line could not be written
};

TraceSession session = {};

void report_not_created(const char* path, int error) {
    std::fprintf(stderr,
                 "KXIODRV simulator: KXIODRV_TRACE=\"%s\" is not accepted (%s); expected the "
                 "path of a file that can be created\n",
                 path, std::strerror(error));
}

void report_held(const char* path, const TraceHolder& holder) {
    char process[40] = "another process";
    if (holder.pid != 0) std::snprintf(process, sizeof process, "process %ld", holder.pid);
    std::fprintf(stderr,
                 "KXIODRV simulator: the trace \"%s\" is held by %s, whose board it is: a trace "
                 "has one writer; nothing of it was changed\n",
                 path, process);
}

const char* reason_not_written(int error) {
    if (error == kTraceChanged) return "it was cut short or written to behind the simulator's back";
    return std::strerror(error);
}

void report_not_written(int error) {
    std::fprintf(stderr,
                 "KXIODRV simulator: the trace \"%s\" cannot be written (%s); every call returns "
                 "-1 until InitMorvix starts a new trace\n",
                 session.path, reason_not_written(error));
}

// Leaves what was written complete in the file, and nothing more.
bool fail_trace(int error) {
    // A held file was already reported by report_held, which can name the holder.
    if (error != kTraceHeld) report_not_written(error);
    trace_file_close();
    session.broken = true;
    return false;
}

TraceStart create(const char* path) {
    if (trace_file_is_open()) trace_file_close();
    // Cleared before the attempt and set only after it succeeds, so a refused or held path leaves
    // no trace.
    session.path[0] = '\0';
    session.session_begun = false;
    if (path == nullptr) return TraceStart::started;
    TraceHolder holder = {};
    // The NUL must fit too: 4095 bytes are accepted, 4096 are refused before the file is touched.
    int error = std::strlen(path) < kPathCapacity ? trace_file_create(path, &holder) : ENAMETOOLONG;
    if (error == kTraceHeld) {
        report_held(path, holder);
        return TraceStart::held;
    }
    if (error != 0) {
        report_not_created(path, error);
        return TraceStart::refused;
    }
    std::memcpy(session.path, path, std::strlen(path) + 1);
    return TraceStart::started;
}

}  // namespace

TraceStart trace_start_before_open(const char* path) {
    session.broken = false;
    return create(path);
}

TraceStart trace_start_session(const char* path) {
    session.broken = false;
    // Continues only a file that trace_start_before_open left open under the same path. After a
    // session has begun, the next start creates the file anew.
    bool continues = path != nullptr && trace_file_is_open() && !session.session_begun &&
                     std::strcmp(path, session.path) == 0;
    if (!continues) {
        TraceStart start = create(path);
        if (start != TraceStart::started) return start;
    }
    session.session_begun = true;
    return TraceStart::started;
}

bool trace_takes_lines() {
    return session.broken || session.path[0] != '\0';
}

bool trace_record(const TraceLine& line) {
    // Tested before the path, which fail_trace leaves set: otherwise the next call would reopen
    // the file and append after the failure.
    if (session.broken) return false;
    if (session.path[0] == '\0') return true;
    // A call outside an open: its line is appended, and the board let go again at once.
    bool outside = !trace_file_is_open();
    if (outside) {
        TraceHolder holder = {};
        int error = trace_file_reopen(session.path, &holder);
        if (error == kTraceHeld) report_held(session.path, holder);
        if (error != 0) return fail_trace(error);
    }
    if (int error = trace_file_append(line.text, line.length)) return fail_trace(error);
    // Closing also checks the file, so the line counts as recorded only once that succeeds.
    if (outside) {
        if (int error = trace_file_close()) return fail_trace(error);
    }
    return true;
}

bool trace_end_session() {
    if (int error = trace_file_close()) return fail_trace(error);
    return true;
}

bool trace_broken() {
    return session.broken;
}

void trace_forget() {
    // Abandons rather than closes with a report, then clears the path and both flags, so
    // trace_takes_lines turns false.
    trace_file_abandon();
    session = TraceSession{};
}

}  // namespace kxiodrv_sim

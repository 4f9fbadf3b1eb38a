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

void report_not_written(int error) {
    std::fprintf(stderr,
                 "KXIODRV simulator: the trace \"%s\" cannot be written (%s); every call returns "
                 "-1 until InitMorvix starts a new trace\n",
                 session.path, std::strerror(error));
}

// Leaves what was written complete in the file, and nothing more.
bool fail_trace(int error) {
    report_not_written(error);
    trace_file_close();
    session.broken = true;
    return false;
}

bool create(const char* path) {
    if (trace_file_is_open()) trace_file_close();
    session.path[0] = '\0';
    session.session_begun = false;
    if (path == nullptr) return true;
    int error = std::strlen(path) < kPathCapacity ? trace_file_create(path) : ENAMETOOLONG;
    if (error != 0) {
        report_not_created(path, error);
        return false;
    }
    std::memcpy(session.path, path, std::strlen(path) + 1);
    return true;
}

}  // namespace

bool trace_start_before_open(const char* path) {
    session.broken = false;
    return create(path);
}

bool trace_start_session(const char* path) {
    session.broken = false;
    bool continues = path != nullptr && trace_file_is_open() && !session.session_begun &&
                     std::strcmp(path, session.path) == 0;
    if (!continues && !create(path)) return false;
    session.session_begun = true;
    trace_file_reserve_ahead();
    return true;
}

bool trace_record(const TraceLine& line) {
    if (session.broken) return false;
    if (session.path[0] == '\0') return true;
    if (!trace_file_is_open()) {
        if (int error = trace_file_reopen(session.path)) return fail_trace(error);
    }
    if (int error = trace_file_append(line.text, line.length)) return fail_trace(error);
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
    trace_file_abandon();
    session = TraceSession{};
}

}  // namespace kxiodrv_sim

// The trace file on Windows: each line written and flushed before the call returns.
#include <cerrno>
#include <cstdio>

#include "trace_writer.h"

namespace kxiodrv_sim {
namespace {

std::FILE* trace = nullptr;

// Binary mode: the same bytes, with LF line ends, on every platform.
int open_file(const char* path, const char* mode) {
    errno = 0;
    trace = std::fopen(path, mode);
    if (trace != nullptr) return 0;
    return errno != 0 ? errno : EIO;
}

}  // namespace

int trace_file_create(const char* path) {
    return open_file(path, "wb");
}

int trace_file_reopen(const char* path) {
    return open_file(path, "ab");
}

void trace_file_reserve_ahead() {}

int trace_file_append(const char* text, std::size_t length) {
    errno = 0;
    if (std::fwrite(text, 1, length, trace) == length && std::fflush(trace) == 0) return 0;
    return errno != 0 ? errno : EIO;
}

int trace_file_close() {
    if (trace == nullptr) return 0;
    errno = 0;
    int result = std::fclose(trace);
    trace = nullptr;
    return result == 0 ? 0 : (errno != 0 ? errno : EIO);
}

void trace_file_abandon() {
    trace_file_close();
}

bool trace_file_is_open() {
    return trace != nullptr;
}

}  // namespace kxiodrv_sim

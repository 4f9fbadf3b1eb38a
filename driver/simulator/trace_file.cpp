/*
 * Keeps one stdio stream for the process: open_trace sets it and trace_line writes to it, so lines
 * passed before a successful open are dropped silently.
 */
#include "trace_file.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace kxiodrv_sim {
namespace {

std::FILE* trace = nullptr;

}  // namespace

bool open_trace(const char* path) {
    // Binary mode: the same bytes, with LF line ends, on every platform.
    trace = std::fopen(path, "wb");
    if (trace != nullptr) return true;
    std::fprintf(stderr,
                 "KXIODRV simulator: KXIODRV_TRACE=\"%s\" is not accepted (%s); expected the "
                 "path of a file that can be created\n",
                 path, std::strerror(errno));
    return false;
}

void trace_line(const char* format, ...) {
    if (trace == nullptr) return;
    std::va_list args;
    va_start(args, format);
    std::vfprintf(trace, format, args);
    va_end(args);
    std::fputc('\n', trace);
    // Left in the stdio buffer, the line would be lost if the process were killed.
    std::fflush(trace);
}

}  // namespace kxiodrv_sim

// The trace file on Linux and other POSIX systems.
//
// Written through, a line costs a write system call, many times the call it records. While
// the simulator is open the file is instead grown in large steps (with its blocks allocated,
// so that a full disk is an error here and not a fault later) and shared-mapped: a line is a
// copy into the page cache, in the file the moment it is made, whatever becomes of the process.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "trace_writer.h"

namespace kxiodrv_sim {
namespace {

constexpr off_t kFirstStep = 64 * 1024;
constexpr off_t kLargestStep = 64 * 1024 * 1024;

struct TraceFile {
    int fd;  // -1: none
    // The file the trace was opened on: once its descriptor is closed behind the simulator's
    // back, the number may name another file, which must never be cut, written or closed.
    dev_t device;
    ino_t inode;
    bool can_map;    // a regular file, opened for reading too
    off_t length;    // bytes of lines in the file
    bool reserving;  // lines go into reserved space
    off_t reserved;  // the file's size while reserving
    off_t step;      // the next reservation
    char* window;    // the mapped part of the file: window_start to reserved
    off_t window_start;
};

constexpr TraceFile kNoFile = {-1, 0, 0, false, 0, false, 0, 0, nullptr, 0};
TraceFile trace = kNoFile;

int open_file(const char* path, int flags) {
    int fd = open(path, flags | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    struct stat info;
    if (fstat(fd, &info) != 0) {
        int error = errno;
        close(fd);
        return error;
    }
    trace = kNoFile;
    trace.fd = fd;
    trace.device = info.st_dev;
    trace.inode = info.st_ino;
    trace.can_map = S_ISREG(info.st_mode) && (flags & O_ACCMODE) == O_RDWR;
    trace.length = info.st_size;
    return 0;
}

// 0 while the descriptor still names the trace's file.
int still_the_trace() {
    struct stat info;
    if (fstat(trace.fd, &info) != 0) return errno;
    return info.st_dev == trace.device && info.st_ino == trace.inode ? 0 : EBADF;
}

int write_through(const char* text, std::size_t length) {
    if (int error = still_the_trace()) return error;
    while (length > 0) {
        ssize_t written = write(trace.fd, text, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return written < 0 ? errno : EIO;
        text += written;
        length -= static_cast<std::size_t>(written);
        trace.length += written;
    }
    return 0;
}

void unmap_window() {
    if (trace.window == nullptr) return;
    munmap(trace.window, static_cast<std::size_t>(trace.reserved - trace.window_start));
    trace.window = nullptr;
}

// Gives the file back its lines' length: no reserved space is left in it.
int cut_to_length() {
    unmap_window();
    trace.reserved = trace.length;
    return ftruncate(trace.fd, trace.length) == 0 ? 0 : errno;
}

// Reserves the next step after the lines and maps it, from the page that holds the end of
// the lines. Where mapping is refused, the lines are written through from here on.
int grow_reservation() {
    if (int error = still_the_trace()) return error;
    unmap_window();
    off_t page = static_cast<off_t>(sysconf(_SC_PAGESIZE));
    off_t start = trace.length - trace.length % page;
    off_t end = trace.length + trace.step;
    if (int error = posix_fallocate(trace.fd, trace.reserved, end - trace.reserved)) {
        cut_to_length();
        return error;
    }
    trace.reserved = end;
    int flags = MAP_SHARED;
#ifdef MAP_POPULATE
    flags |= MAP_POPULATE;
#endif
    void* window = mmap(nullptr, static_cast<std::size_t>(end - start), PROT_READ | PROT_WRITE,
                        flags, trace.fd, start);
    if (window == MAP_FAILED) {
        trace.reserving = false;
        return cut_to_length();
    }
    trace.window = static_cast<char*>(window);
    trace.window_start = start;
    if (trace.step < kLargestStep) trace.step *= 2;
    return 0;
}

int write_reserved(const char* text, std::size_t length) {
    if (trace.length + static_cast<off_t>(length) > trace.reserved) {
        if (int error = grow_reservation()) return error;
        if (!trace.reserving) return write_through(text, length);
    }
    std::memcpy(trace.window + (trace.length - trace.window_start), text, length);
    trace.length += static_cast<off_t>(length);
    return 0;
}

}  // namespace

int trace_file_create(const char* path) {
    int error = open_file(path, O_RDWR | O_CREAT | O_TRUNC);
    // A file that may be written but not read can still take lines written through.
    if (error == EACCES) error = open_file(path, O_WRONLY | O_CREAT | O_TRUNC);
    return error;
}

int trace_file_reopen(const char* path) {
    return open_file(path, O_WRONLY | O_CREAT | O_APPEND);
}

void trace_file_reserve_ahead() {
    if (trace.fd < 0 || !trace.can_map || trace.reserving) return;
    trace.reserving = true;
    trace.reserved = trace.length;
    trace.step = kFirstStep;
}

int trace_file_append(const char* text, std::size_t length) {
    return trace.reserving ? write_reserved(text, length) : write_through(text, length);
}

int trace_file_close() {
    if (trace.fd < 0) return 0;
    int error = still_the_trace();
    if (error == 0 && trace.reserving) error = cut_to_length();
    if (error != EBADF) close(trace.fd);
    unmap_window();
    trace = kNoFile;
    return error;
}

void trace_file_abandon() {
    unmap_window();
    if (trace.fd >= 0 && still_the_trace() == 0) close(trace.fd);
    trace = kNoFile;
}

bool trace_file_is_open() {
    return trace.fd >= 0;
}

}  // namespace kxiodrv_sim

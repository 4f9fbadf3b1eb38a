// The trace file on Linux and other POSIX systems.
//
// Each line is written through (appended, a system call of its own) and never mapped: a file
// cut short behind the simulator's back is then a failed call, where a shared mapping of it
// would kill the program with SIGBUS. Before each line the descriptor is checked to still be
// the trace's: opened as the trace is, and a regular file at the length of its lines. (Asking
// for the file's identity as well, a stat, would cost twice the line's write.) The identity is
// checked at the open and the close, and before each line of a device or a FIFO.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "file_claim.h"
#include "trace_writer.h"

namespace kxiodrv_sim {
namespace {

struct TraceFile {
    int fd;  // -1: none
    // The file the trace was opened on: once its descriptor is closed behind the simulator's
    // back, the number may name another file, which must never be cut, written or closed.
    dev_t device;
    ino_t inode;
    bool regular;  // a file with a length to check (not a device or a FIFO)
    off_t length;  // bytes of lines in the file
};

constexpr int kTraceFlags = O_APPEND | O_CREAT;
constexpr TraceFile kNoFile = {-1, 0, 0, false, 0};
TraceFile trace = kNoFile;

int close_keeping_errno(int fd, int error) {
    close(fd);
    return error;
}

// Opens path without changing it, and claims a regular file for this process.
int open_claimed(const char* path, TraceHolder* holder) {
    holder->pid = 0;
    // Read and write where allowed: a FIFO so opened never waits for a reader.
    int fd = kxiodrv_files::open_above_standard_streams(path, O_RDWR | kTraceFlags, 0666);
    if (fd < 0 && errno == EACCES) {
        fd = kxiodrv_files::open_above_standard_streams(path, O_WRONLY | kTraceFlags, 0666);
    }
    if (fd < 0) return errno;
    struct stat info;
    if (fstat(fd, &info) != 0) return close_keeping_errno(fd, errno);
    bool regular = S_ISREG(info.st_mode);
    if (regular) {
        int error = kxiodrv_files::claim_file(fd, &holder->pid);
        if (error == EAGAIN) return close_keeping_errno(fd, kTraceHeld);
        if (error != 0) return close_keeping_errno(fd, error);
    }
    trace = {fd, info.st_dev, info.st_ino, regular, info.st_size};
    return 0;
}

// 0 while the descriptor still names the trace's file, holding its lines and nothing more.
int still_the_trace() {
    struct stat info;
    if (fstat(trace.fd, &info) != 0) return errno;
    if (info.st_dev != trace.device || info.st_ino != trace.inode) return EBADF;
    return !trace.regular || info.st_size == trace.length ? 0 : kTraceChanged;
}

// still_the_trace, for a line of a regular file: the length and open flags, without the stat.
int may_take_a_line() {
    if (!trace.regular) return still_the_trace();
    int flags = fcntl(trace.fd, F_GETFL);
    if (flags < 0) return errno;
    if ((flags & O_APPEND) == 0 || (flags & O_ACCMODE) == O_RDONLY) return EBADF;
    off_t end = lseek(trace.fd, 0, SEEK_END);
    if (end < 0) return errno == ESPIPE ? EBADF : errno;
    return end == trace.length ? 0 : kTraceChanged;
}

}  // namespace

const char* trace_path_variable() {
    return std::getenv("KXIODRV_TRACE");
}

int trace_file_create(const char* path, TraceHolder* holder) {
    if (int error = open_claimed(path, holder)) return error;
    if (trace.regular && ftruncate(trace.fd, 0) != 0) {
        int error = errno;
        trace_file_close();
        return error;
    }
    trace.length = 0;
    return 0;
}

int trace_file_reopen(const char* path, TraceHolder* holder) {
    return open_claimed(path, holder);
}

int trace_file_append(const char* text, std::size_t length) {
    if (int error = may_take_a_line()) return error;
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

int trace_file_close() {
    if (trace.fd < 0) return 0;
    int error = still_the_trace();
    if (error != EBADF) close(trace.fd);
    trace = kNoFile;
    return error;
}

void trace_file_abandon() {
    if (trace.fd >= 0 && still_the_trace() != EBADF) close(trace.fd);
    trace = kNoFile;
}

bool trace_file_is_open() {
    return trace.fd >= 0;
}

}  // namespace kxiodrv_sim

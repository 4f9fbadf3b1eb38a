#include "board_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "board_lock_folders.h"
#include "file_claim.h"
#include "kxiodrv_portio.h"
#include "port_base_setting.h"
#include "port_range_claim.h"

namespace kxiodrv_portio {
namespace {

// Every user locks the same file: read and write for all, as the folder's sticky bit keeps
// anyone but its owner from removing it.
constexpr mode_t kLockFileMode = 0666;
// Opened, never read or written: only locked.
constexpr int kLockFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

int lock_fd = -1;

void lock_path(char* path, std::size_t size) {
    const char* const* folders = board_lock_folders();
    const char* folder = folders[0];
    for (const char* const* f = folders; *f != nullptr; ++f) {
        struct stat info;
        if (stat(*f, &info) == 0 && S_ISDIR(info.st_mode)) {
            folder = *f;
            break;
        }
    }
    std::snprintf(path, size, "%s/kxiodrv-ports.lock", folder);
}

void report_lock_fault(unsigned base, const char* path, const char* fault) {
    std::fprintf(stderr,
                 "KXIODRV port I/O: cannot claim the board at I/O ports 0x%x-0x%x: its lock file "
                 "%s %s\n",
                 base, base + kBoardPorts - 1, path, fault);
}

void report_held(unsigned base, const char* path, const PortRangeHolder& holder) {
    char process[40] = "another process";
    if (holder.process != 0) std::snprintf(process, sizeof process, "process %ld", holder.process);
    unsigned last = base + kBoardPorts - 1;
    if (holder.first_port == base && holder.last_port == last) {
        std::fprintf(stderr,
                     "KXIODRV port I/O: the board at I/O ports 0x%x-0x%x is held by %s (lock "
                     "file %s): one process at a time drives a board\n",
                     base, last, process, path);
    } else {
        std::fprintf(stderr,
                     "KXIODRV port I/O: the I/O ports 0x%x-0x%x overlap the board at I/O ports "
                     "0x%x-0x%x, held by %s (lock file %s): one process at a time drives a "
                     "port\n",
                     base, last, holder.first_port, holder.last_port, process, path);
    }
}

// The lock file, opened without following a link, without truncating and without waiting on
// a FIFO; made if it is missing. -1 with errno set.
int open_lock_file(const char* path) {
    while (true) {
        int fd = kxiodrv_files::open_above_standard_streams(path, kLockFlags, 0);
        if (fd >= 0 || errno != ENOENT) return fd;
        fd = kxiodrv_files::open_above_standard_streams(path, kLockFlags | O_CREAT | O_EXCL,
                                                        kLockFileMode);
        if (fd >= 0) {
            fchmod(fd, kLockFileMode);  // past the umask; a failure leaves it to this user
            return fd;
        }
        if (errno != EEXIST) return -1;  // else made by another process meanwhile
    }
}

int refuse(int fd) {
    close(fd);
    return KXIODRV_PORTIO_BOARD_HELD;
}

}  // namespace

int claim_board(unsigned base) {
    char path[PATH_MAX];
    lock_path(path, sizeof path);
    int fd = open_lock_file(path);
    if (fd < 0) {
        char fault[160] = "is a symbolic link";
        if (errno != ELOOP)
            std::snprintf(fault, sizeof fault, "cannot be opened (%s)", std::strerror(errno));
        report_lock_fault(base, path, fault);
        return KXIODRV_PORTIO_BOARD_HELD;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        report_lock_fault(base, path, "is not a regular file");
        return refuse(fd);
    }
    PortRangeHolder holder;
    int error = claim_port_range(fd, base, kBoardPorts, &holder);
    if (error == EAGAIN) {
        report_held(base, path, holder);
        return refuse(fd);
    }
    if (error != 0) {
        char fault[160];
        std::snprintf(fault, sizeof fault, "cannot be locked (%s)", std::strerror(error));
        report_lock_fault(base, path, fault);
        return refuse(fd);
    }
    lock_fd = fd;
    return 0;
}

void release_board() {
    if (lock_fd < 0) return;
    close(lock_fd);
    lock_fd = -1;
}

}  // namespace kxiodrv_portio

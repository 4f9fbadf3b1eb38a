#include "board_lock.h"

#include <fcntl.h>
#include <pwd.h>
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

namespace kxiodrv_portio {
namespace {

// The lock file is only ever made by a process the kernel has given the ports, and only its
// owner (and root) may open it to lock: a user who may not drive the board cannot hold it.
// The folder keeps every other user from making, replacing or removing the file.
constexpr const char* kFolderName = "kxiodrv";
constexpr const char* kFileName = "ports.lock";
constexpr mode_t kFolderMode = 0755;
constexpr mode_t kFileMode = 0644;
// Opened, never read or written: only locked.
constexpr int kFileFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

int lock_fd = -1;

struct LockPlace {
    char folder[PATH_MAX];
    char file[PATH_MAX + 32];
};

void find_lock_place(LockPlace* place) {
    const char* const* parents = board_lock_folders();
    const char* parent = parents[0];
    for (const char* const* p = parents; *p != nullptr; ++p) {
        struct stat info;
        if (stat(*p, &info) == 0 && S_ISDIR(info.st_mode)) {
            parent = *p;
            break;
        }
    }
    std::snprintf(place->folder, sizeof place->folder, "%s/%s", parent, kFolderName);
    std::snprintf(place->file, sizeof place->file, "%s/%s", place->folder, kFileName);
}

// What is wrong with the lock folder or file, for the message: "" when nothing is.
struct Fault {
    char text[320] = "";
    bool found() const { return text[0] != '\0'; }
};

void describe_owner(uid_t uid, char* text, std::size_t size) {
    struct passwd entry;
    struct passwd* found = nullptr;
    char names[1024];
    if (getpwuid_r(uid, &entry, names, sizeof names, &found) == 0 && found != nullptr) {
        std::snprintf(text, size, "uid %u (%s)", static_cast<unsigned>(uid), entry.pw_name);
    } else {
        std::snprintf(text, size, "uid %u", static_cast<unsigned>(uid));
    }
}

void describe_open_failure(int error, Fault* fault) {
    if (error == ELOOP) {
        std::snprintf(fault->text, sizeof fault->text, "is a symbolic link");
    } else if (error == ENOTDIR) {
        std::snprintf(fault->text, sizeof fault->text, "is not a folder");
    } else {
        std::snprintf(fault->text, sizeof fault->text, "cannot be opened (%s)",
                      std::strerror(error));
    }
}

// Root's, or this program's user's, and writable by no one else but its group.
void check_ownership(const struct stat& info, Fault* fault) {
    if (info.st_uid != 0 && info.st_uid != geteuid()) {
        char owner[120];
        describe_owner(info.st_uid, owner, sizeof owner);
        std::snprintf(fault->text, sizeof fault->text,
                      "belongs to %s: only one that belongs to root or to this program's user "
                      "(uid %u) is used",
                      owner, static_cast<unsigned>(geteuid()));
    } else if ((info.st_mode & S_IWOTH) != 0) {
        std::snprintf(fault->text, sizeof fault->text,
                      "can be written by every user (mode %04o): it is not used",
                      static_cast<unsigned>(info.st_mode & 07777));
    }
}

// The lock folder, made if missing. -1 with the fault set.
int open_lock_folder(const char* path, Fault* fault) {
    int fd = open(path, kFolderFlags);
    if (fd < 0 && errno == ENOENT) {
        if (mkdir(path, kFolderMode) == 0) {
            fd = open(path, kFolderFlags);
            if (fd >= 0) fchmod(fd, kFolderMode);  // past the umask, for every user to look in
        } else if (errno == EEXIST) {
            fd = open(path, kFolderFlags);  // made by another process meanwhile
        } else {
            std::snprintf(fault->text, sizeof fault->text, "cannot be made (%s)",
                          std::strerror(errno));
            return -1;
        }
    }
    if (fd < 0) {
        // A link to a folder is refused as not being one: it is told apart here.
        int error = errno;
        struct stat found;
        if (error == ENOTDIR && lstat(path, &found) == 0 && S_ISLNK(found.st_mode)) error = ELOOP;
        describe_open_failure(error, fault);
        return -1;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        describe_open_failure(errno, fault);
    } else {
        check_ownership(info, fault);
    }
    if (!fault->found()) return fd;
    close(fd);
    return -1;
}

// Why a lock file that is there cannot be opened: whose it is, when that is the reason.
void describe_file_open_failure(int folder, int error, Fault* fault) {
    describe_open_failure(error, fault);
    struct stat info;
    if (error != EACCES || fstatat(folder, kFileName, &info, AT_SYMLINK_NOFOLLOW) != 0) return;
    char owner[120];
    describe_owner(info.st_uid, owner, sizeof owner);
    std::snprintf(fault->text, sizeof fault->text,
                  "cannot be opened (%s): it belongs to %s, mode %04o", std::strerror(error), owner,
                  static_cast<unsigned>(info.st_mode & 07777));
}

// Without following a link, truncating or waiting on a FIFO; made if missing.
int open_or_make_lock_file(int folder, Fault* fault) {
    while (true) {
        int fd = kxiodrv_files::lift_above_standard_streams(openat(folder, kFileName, kFileFlags));
        if (fd >= 0) return fd;
        if (errno != ENOENT) {
            describe_file_open_failure(folder, errno, fault);
            return -1;
        }
        fd = kxiodrv_files::lift_above_standard_streams(
            openat(folder, kFileName, kFileFlags | O_CREAT | O_EXCL, kFileMode));
        if (fd >= 0) {
            fchmod(fd, kFileMode);  // past the umask; never wider, so no one else may lock it
            return fd;
        }
        if (errno != EEXIST) {  // else made by another process meanwhile
            std::snprintf(fault->text, sizeof fault->text, "cannot be made (%s)",
                          std::strerror(errno));
            return -1;
        }
    }
}

// The lock file, in its folder. -1 with the fault set.
int open_lock_file(int folder, Fault* fault) {
    int fd = open_or_make_lock_file(folder, fault);
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        std::snprintf(fault->text, sizeof fault->text, "is not a regular file");
    } else {
        check_ownership(info, fault);
    }
    if (!fault->found()) return fd;
    close(fd);
    return -1;
}

void report_lock_fault(unsigned base, const char* what, const char* path, const Fault& fault) {
    std::fprintf(stderr,
                 "KXIODRV port I/O: cannot claim the board at I/O ports 0x%x-0x%x: its lock %s "
                 "%s %s\n",
                 base, base + kBoardPorts - 1, what, path, fault.text);
}

void report_held(unsigned base, const char* path, const kxiodrv_files::RangeHolder& holder) {
    char process[40] = "another process";
    if (holder.process != 0) std::snprintf(process, sizeof process, "process %ld", holder.process);
    unsigned last = base + kBoardPorts - 1;
    if (holder.first == base && holder.last == last) {
        std::fprintf(stderr,
                     "KXIODRV port I/O: the board at I/O ports 0x%x-0x%x is held by %s (lock "
                     "file %s): one process at a time drives a board\n",
                     base, last, process, path);
    } else {
        std::fprintf(stderr,
                     "KXIODRV port I/O: the I/O ports 0x%x-0x%x overlap the board at I/O ports "
                     "0x%x-0x%x, held by %s (lock file %s): one process at a time drives a "
                     "port\n",
                     base, last, holder.first, holder.last, process, path);
    }
}

// The open lock file, or -1 after the message.
int open_checked_lock_file(unsigned base, const LockPlace& place) {
    Fault fault;
    int folder = open_lock_folder(place.folder, &fault);
    if (folder < 0) {
        report_lock_fault(base, "folder", place.folder, fault);
        return -1;
    }
    int fd = open_lock_file(folder, &fault);
    close(folder);
    if (fd < 0) report_lock_fault(base, "file", place.file, fault);
    return fd;
}

}  // namespace

int claim_board(unsigned base) {
    LockPlace place;
    find_lock_place(&place);
    int fd = open_checked_lock_file(base, place);
    if (fd < 0) return KXIODRV_PORTIO_BOARD_HELD;
    kxiodrv_files::RangeHolder holder;
    int error = kxiodrv_files::claim_range(fd, base, kBoardPorts, &holder);
    if (error == 0) {
        lock_fd = fd;
        return 0;
    }
    close(fd);
    if (error == EAGAIN) {
        report_held(base, place.file, holder);
    } else {
        Fault fault;
        std::snprintf(fault.text, sizeof fault.text, "cannot be locked (%s)", std::strerror(error));
        report_lock_fault(base, "file", place.file, fault);
    }
    return KXIODRV_PORTIO_BOARD_HELD;
}

void release_board() {
    if (lock_fd < 0) return;
    close(lock_fd);
    lock_fd = -1;
}

}  // namespace kxiodrv_portio

#include "file_claim.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kxiodrv_files {
namespace {

constexpr int kFirstFreeDescriptor = 3;

// The claim is a lock of the open file, not of the process, where the system has them, so that
// the program's own opening and closing of the same file (to read it, say) never drops it. Such
// a lock does not name its process: a process's lock on the same range, 0x10000 bytes further
// on (past any port number), does.
constexpr off_t kNamesOffset = 0x10000;
#ifdef F_OFD_SETLK
constexpr int kClaimCommand = F_OFD_SETLK;
#else
constexpr int kClaimCommand = F_SETLK;
#endif

struct flock write_lock_of(off_t first, unsigned count) {
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = first;
    lock.l_len = static_cast<off_t>(count);
    return lock;
}

void find_holder(int fd, unsigned first, unsigned count, RangeHolder* holder) {
    struct flock lock = write_lock_of(kNamesOffset + first, count);
    if (fcntl(fd, F_GETLK, &lock) != 0 || lock.l_type == F_UNLCK) return;
    holder->process = static_cast<long>(lock.l_pid);
    holder->first = static_cast<unsigned>(lock.l_start - kNamesOffset);
    holder->last = static_cast<unsigned>(lock.l_start - kNamesOffset + lock.l_len - 1);
}

}  // namespace

int lift_above_standard_streams(int fd) {
    if (fd < 0 || fd >= kFirstFreeDescriptor) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, kFirstFreeDescriptor);
    int error = errno;
    close(fd);
    errno = error;
    return moved;
}

int open_above_standard_streams(const char* path, int flags, unsigned mode) {
    return lift_above_standard_streams(open(path, flags | O_CLOEXEC, static_cast<mode_t>(mode)));
}

int claim_range(int fd, unsigned first, unsigned count, RangeHolder* holder) {
    *holder = RangeHolder{0, first, first + count - 1};
    struct flock claim = write_lock_of(first, count);
    if (fcntl(fd, kClaimCommand, &claim) != 0) {
        if (errno != EAGAIN && errno != EACCES) return errno;
        find_holder(fd, first, count, holder);
        return EAGAIN;
    }
    struct flock name = write_lock_of(kNamesOffset + first, count);
    fcntl(fd, F_SETLK, &name);  // without it the holder is only "another process"
    return 0;
}

int claim_file(int fd, long* holder) {
    RangeHolder range;
    int error = claim_range(fd, 0, 1, &range);
    *holder = range.process;
    return error;
}

}  // namespace kxiodrv_files

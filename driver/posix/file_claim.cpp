#include "file_claim.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kxiodrv_files {
namespace {

constexpr int kFirstFreeDescriptor = 3;

// Two bytes of the file, locked whatever its length. The first is the claim: a lock of the open
// file, not of the process, where the system has them, so that the program's own opening and
// closing of the same file (to read it, say) never drops it. The second, a process's lock,
// names the holder, which the first cannot.
constexpr off_t kClaimByte = 0;
constexpr off_t kNameByte = 1;
#ifdef F_OFD_SETLK
constexpr int kClaimCommand = F_OFD_SETLK;
#else
constexpr int kClaimCommand = F_SETLK;
#endif

struct flock write_lock_of(off_t byte) {
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return lock;
}

long holder_of(int fd) {
    struct flock lock = write_lock_of(kNameByte);
    if (fcntl(fd, F_GETLK, &lock) != 0 || lock.l_type == F_UNLCK) return 0;
    return static_cast<long>(lock.l_pid);
}

}  // namespace

int open_above_standard_streams(const char* path, int flags, unsigned mode) {
    int fd = open(path, flags | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0 || fd >= kFirstFreeDescriptor) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, kFirstFreeDescriptor);
    int error = errno;
    close(fd);
    errno = error;
    return moved;
}

int claim_file(int fd, long* holder) {
    *holder = 0;
    struct flock claim = write_lock_of(kClaimByte);
    if (fcntl(fd, kClaimCommand, &claim) != 0) {
        if (errno != EAGAIN && errno != EACCES) return errno;
        *holder = holder_of(fd);
        return EAGAIN;
    }
    struct flock name = write_lock_of(kNameByte);
    fcntl(fd, F_SETLK, &name);  // without it the holder is only "another process"
    return 0;
}

}  // namespace kxiodrv_files

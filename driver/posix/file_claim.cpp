#include "file_claim.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kxiodrv_files {
namespace {

constexpr int kFirstFreeDescriptor = 3;

struct flock whole_file(short type) {
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // to the end, however long the file grows
    return lock;
}

long holder_of(int fd) {
    struct flock lock = whole_file(F_WRLCK);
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
    struct flock lock = whole_file(F_WRLCK);
    if (fcntl(fd, F_SETLK, &lock) == 0) return 0;
    if (errno != EAGAIN && errno != EACCES) return errno;
    *holder = holder_of(fd);
    return EAGAIN;
}

}  // namespace kxiodrv_files

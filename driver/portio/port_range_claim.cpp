#include "port_range_claim.h"

#include <fcntl.h>

#include <cerrno>

namespace kxiodrv_portio {
namespace {

// The claim is a lock of the open file, not of the process, where the system has them, so that
// the program's own opening and closing of the file never drops it. Such a lock does not name
// its process: a process's lock on the same ports, one port space further on, does.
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

void find_holder(int fd, unsigned first, unsigned count, PortRangeHolder* holder) {
    struct flock lock = write_lock_of(kNamesOffset + first, count);
    if (fcntl(fd, F_GETLK, &lock) != 0 || lock.l_type == F_UNLCK) return;
    holder->process = static_cast<long>(lock.l_pid);
    holder->first_port = static_cast<unsigned>(lock.l_start - kNamesOffset);
    holder->last_port = static_cast<unsigned>(lock.l_start - kNamesOffset + lock.l_len - 1);
}

}  // namespace

int claim_port_range(int fd, unsigned first, unsigned count, PortRangeHolder* holder) {
    *holder = PortRangeHolder{0, first, first + count - 1};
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

}  // namespace kxiodrv_portio

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "standard_streams.h"

namespace ddspulse::tools {
namespace {

bool is_closed(int fd) {
    return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF;
}

// The lowest free number is taken by open(); dup2 makes sure of it in any case.
void occupy_with_null(int fd) {
    int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || null == fd) return;
    ::dup2(null, fd);
    ::close(null);
}

}  // namespace

unsigned claim_standard_streams() {
    unsigned closed = 0;
    for (int fd = 0; fd <= 2; ++fd) {
        if (!is_closed(fd)) continue;
        closed |= 1u << fd;
        occupy_with_null(fd);
    }
    return closed;
}

}  // namespace ddspulse::tools

/*
 * Tests a descriptor and fills it through POSIX calls.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "standard_stream_descriptors.h"

namespace ddspulse::tools {

bool descriptor_is_closed(int fd) {
    return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF;
}

void occupy_with_null(int fd) {
    int null = ::open("/dev/null", O_RDWR);
    // When open() has already landed on fd, closing it would undo the work.
    if (null < 0 || null == fd) return;
    ::dup2(null, fd);
    ::close(null);
}

}  // namespace ddspulse::tools

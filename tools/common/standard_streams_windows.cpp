/*
 * Checks descriptors 0 to 2 in turn, puts NUL on those without a system handle and returns a bit
 * for each one filled.
 */
#include <fcntl.h>
#include <io.h>

#include "standard_streams.h"

namespace ddspulse::tools {
namespace {

bool is_closed(int fd) {
    return _get_osfhandle(fd) == -1;
}

void occupy_with_null(int fd) {
    int null = _open("NUL", _O_RDWR | _O_BINARY);
    // NUL already sits on fd, so it stays open.
    if (null < 0 || null == fd) return;
    _dup2(null, fd);
    _close(null);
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

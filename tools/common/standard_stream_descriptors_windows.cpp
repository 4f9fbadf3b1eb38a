/*
 * Tests and fills a descriptor through the C runtime's own numbers.
 */
#include <fcntl.h>
#include <io.h>

#include "standard_stream_descriptors.h"

namespace ddspulse::tools {

bool descriptor_is_closed(int fd) {
    return _get_osfhandle(fd) == -1;
}

void occupy_with_null(int fd) {
    int null = _open("NUL", _O_RDWR | _O_BINARY);
    // Closing here would free fd again.
    if (null < 0 || null == fd) return;
    _dup2(null, fd);
    _close(null);
}

}  // namespace ddspulse::tools

/*
 * Fills closed descriptors from 0 upwards and returns their bits: 0 and 2 closed give 1 | 4 = 5.
 */
#include "standard_streams.h"

#include "standard_stream_descriptors.h"

namespace ddspulse::tools {

unsigned claim_standard_streams() {
    unsigned closed = 0;
    for (int fd = 0; fd <= 2; ++fd) {
        if (!descriptor_is_closed(fd)) continue;
        closed |= 1u << fd;
        occupy_with_null(fd);
    }
    return closed;
}

}  // namespace ddspulse::tools

/*
 * Settles the port base from the environment: an unset variable succeeds with the default, while a
 * set one, even when empty, has to get through the shared parser.
 */
#include "port_base_setting.h"

#include <cstdio>
#include <cstdlib>

namespace kxiodrv_portio {
namespace {

constexpr const char* kVariable = "KXIODRV_PORT_BASE";

}  // namespace

bool read_port_base(unsigned* base) {
    const char* text = std::getenv(kVariable);
    if (text == nullptr) {
        *base = kDefaultPortBase;
        return true;
    }
    if (ddspulse::numbers::parse_port_base(text, base)) return true;
    // The highest base is passed twice, once for %u and once for %x.
    std::fprintf(stderr,
                 "KXIODRV port I/O: %s=\"%s\" is not accepted; expected the board's first port, "
                 "0 to %u in decimal or 0x0 to 0x%x in hex\n",
                 kVariable, text, kHighestPortBase, kHighestPortBase);
    return false;
}

}  // namespace kxiodrv_portio

// The bus on x86 Linux: ioperm(2), and the processor's byte-wide in and out instructions.
#include <sys/io.h>

#include <cerrno>

#include "port_bus.h"

namespace kxiodrv_portio {

int bus_set_port_access(unsigned first, unsigned count, bool on) {
    return ioperm(first, count, on ? 1 : 0) == 0 ? 0 : errno;
}

void bus_write_byte(std::uint16_t port, std::uint8_t value) {
    outb(value, port);  // glibc takes the value first, the port second
}

std::uint8_t bus_read_byte(std::uint16_t port) {
    return inb(port);
}

}  // namespace kxiodrv_portio

// The bus itself: the only code of the driver that talks to the kernel or the ports.
//
// Kept to three tiny functions so that the rest of the driver can be tested with a stand-in
// that records what would have reached the bus.
#ifndef KXIODRV_PORTIO_PORT_BUS_H
#define KXIODRV_PORTIO_PORT_BUS_H

#include <cstdint>

namespace kxiodrv_portio {

// Asks the kernel to grant (on) or take back (off) count ports from first for this thread.
// Returns 0, or the errno of the refusal.
int bus_set_port_access(unsigned first, unsigned count, bool on);

// One byte out and in. Only ever called for ports the kernel has granted: without that grant
// the processor faults and the process dies.
void bus_write_byte(std::uint16_t port, std::uint8_t value);
std::uint8_t bus_read_byte(std::uint16_t port);

}  // namespace kxiodrv_portio

#endif

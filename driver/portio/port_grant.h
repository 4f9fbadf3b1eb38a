// Getting the board's eight ports from the kernel, and giving them back.
#ifndef KXIODRV_PORTIO_PORT_GRANT_H
#define KXIODRV_PORTIO_PORT_GRANT_H

namespace kxiodrv_portio {

// Asks for the eight ports from base and nothing more. Returns 0, or a KXIODRV_PORTIO_* result
// after one line on standard error that says what is missing.
int request_board_ports(unsigned base);

// Gives the eight ports from base back. Returns 0 or KXIODRV_PORTIO_PORTS_UNAVAILABLE.
int release_board_ports(unsigned base);

}  // namespace kxiodrv_portio

#endif

// The board's first port, from KXIODRV_PORT_BASE.
#ifndef KXIODRV_PORTIO_PORT_BASE_SETTING_H
#define KXIODRV_PORTIO_PORT_BASE_SETTING_H

namespace kxiodrv_portio {

constexpr unsigned kDefaultPortBase = 0x340;
constexpr unsigned kBoardPorts = 8;
constexpr unsigned kHighestPortBase = 0x10000 - kBoardPorts;

// Reads a port base written in decimal (no leading zero) or as 0x and hex digits, from 0 to
// kHighestPortBase. Anything else, blanks and signs included, is rejected.
bool parse_port_base(const char* text, unsigned* base);

// KXIODRV_PORT_BASE, or kDefaultPortBase when it is unset. A rejected value is reported on
// one line of standard error, and false returned.
bool read_port_base(unsigned* base);

}  // namespace kxiodrv_portio

#endif

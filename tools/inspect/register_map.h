// The board's eight ports as offsets from its port base, with the names used in messages.
#ifndef DDSPULSE_INSPECT_REGISTER_MAP_H
#define DDSPULSE_INSPECT_REGISTER_MAP_H

#include <string>

#include "ddspulse/board.h"

namespace ddspulse::inspect {

// The registers' offsets are the library's REG_* constants; it has no name for these two.
constexpr int kUnusedOffset = 5;
constexpr int kBoardPorts = 8;

// The port's offset from the base, modulo 65536 as the library forms ports; 8 or more when
// the port is not one of the board's.
int port_offset(int port, int port_base);

// "DATA (0x0346)".
std::string register_label(int port, int port_base);

// "0x0346", "0x0a", "-0x01": ports with four digits, values as the simulator writes them.
std::string port_hex(int port);
std::string value_hex(int value);

}  // namespace ddspulse::inspect

#endif

// The driver's four operations on the real board, through x86 port I/O on Linux.
//
// Nothing reaches the bus unless the kernel has granted the board's eight ports to this
// process and the port is one of them: an out or in instruction without that grant kills the
// process, so every such call is refused first.
#include "kxiodrv_portio.h"

#include <cstdint>

#include "kxiodrv.h"
#include "port_base_setting.h"
#include "port_bus.h"
#include "port_grant.h"

namespace {

struct Board {
    bool open;
    unsigned base;  // first of the eight ports granted while open
};

Board board = {false, 0};

// 0 when the port may be accessed, else the refusal.
int check_port(PortAddress port) {
    if (!board.open) return KXIODRV_PORTIO_NOT_OPEN;
    // Unsigned: a port below the base wraps far above the last offset.
    if (static_cast<unsigned>(port) - board.base >= kxiodrv_portio::kBoardPorts) {
        return KXIODRV_PORTIO_OUTSIDE_BOARD;
    }
    return 0;
}

}  // namespace

extern "C" {

int InitMorvix(void) {
    if (board.open) return 0;
    unsigned base = 0;
    if (!kxiodrv_portio::read_port_base(&base)) return KXIODRV_PORTIO_BAD_PORT_BASE;
    if (int r = kxiodrv_portio::request_board_ports(base)) return r;
    board = {true, base};
    return 0;
}

int CloseMorvix(void) {
    if (!board.open) return KXIODRV_PORTIO_NOT_OPEN;
    board.open = false;
    return kxiodrv_portio::release_board_ports(board.base);
}

int kx_outp(PortAddress port, int value) {
    if (int r = check_port(port)) return r;
    if (value < 0 || value > 0xFF) return KXIODRV_PORTIO_NOT_A_BYTE;
    kxiodrv_portio::bus_write_byte(port, static_cast<std::uint8_t>(value));
    return 0;
}

int kx_inp(PortAddress port) {
    if (int r = check_port(port)) return r;
    return kxiodrv_portio::bus_read_byte(port);
}

}  // extern "C"

/*
 * Turns the kernel's answer about the board's ports into a driver result: the request goes through
 * bus_set_port_access, and its errno picks both the message and the code returned. Releasing takes
 * the same path but prints nothing and gives one code for every failure. No base is remembered
 * between the two, so the caller supplies it each time.
 */
#include "port_grant.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kxiodrv_portio.h"
#include "permission_advice.h"
#include "port_base_setting.h"
#include "port_bus.h"

namespace kxiodrv_portio {
namespace {

void report_no_permission(unsigned base) {
    // Has to outlive the advice call, since the origin's paths are kept in it.
    OriginPaths paths;
    write_permission_advice(stderr, base, this_driver_origin(&paths));
}

void report_no_port_access(unsigned base) {
    std::fprintf(stderr,
                 "KXIODRV port I/O: cannot have the board's I/O ports 0x%x-0x%x: this kernel "
                 "gives programs no access to I/O ports (ioperm is not available)\n",
                 base, base + kBoardPorts - 1);
}

void report_refusal(unsigned base, int error) {
    std::fprintf(stderr, "KXIODRV port I/O: the kernel did not grant the I/O ports 0x%x-0x%x: %s\n",
                 base, base + kBoardPorts - 1, std::strerror(error));
}

}  // namespace

int request_board_ports(unsigned base) {
    int error = bus_set_port_access(base, kBoardPorts, true);
    if (error == 0) return 0;
    if (error == EPERM) {
        report_no_permission(base);
        return KXIODRV_PORTIO_NO_PERMISSION;
    }
    // ENOSYS differs from the remaining errors only in its message; both give the same result.
    if (error == ENOSYS) {
        report_no_port_access(base);
    } else {
        report_refusal(base, error);
    }
    return KXIODRV_PORTIO_PORTS_UNAVAILABLE;
}

int release_board_ports(unsigned base) {
    return bus_set_port_access(base, kBoardPorts, false) == 0 ? 0
                                                              : KXIODRV_PORTIO_PORTS_UNAVAILABLE;
}

}  // namespace kxiodrv_portio

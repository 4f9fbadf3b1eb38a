// The claim on a board's eight ports in the machine's one lock file for the port space: a
// byte-range lock over the ports' own numbers, so that boards whose ports overlap conflict.
#ifndef KXIODRV_PORTIO_PORT_RANGE_CLAIM_H
#define KXIODRV_PORTIO_PORT_RANGE_CLAIM_H

namespace kxiodrv_portio {

struct PortRangeHolder {
    long process;  // 0 when the system does not say
    unsigned first_port;
    unsigned last_port;
};

// Claims ports [first, first + count) of fd's file without waiting. 0, or EAGAIN when another
// open file holds one of them (*holder then says who, as far as known), or the errno of what
// failed. The claim goes with the closing of fd and of the copies a fork made of it.
int claim_port_range(int fd, unsigned first, unsigned count, PortRangeHolder* holder);

}  // namespace kxiodrv_portio

#endif

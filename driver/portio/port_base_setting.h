// The board's first port, from KXIODRV_PORT_BASE.
#ifndef KXIODRV_PORTIO_PORT_BASE_SETTING_H
#define KXIODRV_PORTIO_PORT_BASE_SETTING_H

#include "ddspulse/number_rules.h"

namespace kxiodrv_portio {

using ddspulse::numbers::kBoardPorts;
using ddspulse::numbers::kDefaultPortBase;
using ddspulse::numbers::kHighestPortBase;

// KXIODRV_PORT_BASE read by the project's port-base rule, or kDefaultPortBase when it is
// unset. A rejected value is reported on one line of standard error, and false returned with
// *base untouched.
bool read_port_base(unsigned* base);

}  // namespace kxiodrv_portio

#endif

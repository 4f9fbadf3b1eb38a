// A driver that succeeds and keeps every write it is given, for the check of the benchmark's
// bytes; the timed benchmark uses the null driver, which does nothing at all.
#ifndef DDSPULSE_BENCH_KEEPING_DRIVER_H
#define DDSPULSE_BENCH_KEEPING_DRIVER_H

#include <vector>

#include "bus_write.h"

namespace keeping_driver {

std::vector<BusWrite> take_writes();  // the writes since the last take, in order

}  // namespace keeping_driver

#endif

// The null driver's one addition: it can keep the writes it is given, so that the benchmark can
// check an operation's bytes before timing it. While not keeping, a write costs one test of a flag.
#ifndef DDSPULSE_BENCH_NULL_DRIVER_H
#define DDSPULSE_BENCH_NULL_DRIVER_H

#include <vector>

#include "bus_write.h"

namespace null_driver {

void start_keeping();
std::vector<BusWrite> stop_keeping();  // the writes since start_keeping()

}  // namespace null_driver

#endif

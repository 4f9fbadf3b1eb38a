// One port write as the driver receives it.
#ifndef DDSPULSE_BENCH_BUS_WRITE_H
#define DDSPULSE_BENCH_BUS_WRITE_H

#include "kxiodrv.h"

struct BusWrite {
    PortAddress port;
    int value;
};

inline bool operator==(const BusWrite& a, const BusWrite& b) {
    return a.port == b.port && a.value == b.value;
}

#endif

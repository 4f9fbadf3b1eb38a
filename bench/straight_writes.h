// The floor: a run of the demonstration's writes as straight-line kx_outp calls with constant
// ports and bytes, each result tested as the library tests its own.
#ifndef DDSPULSE_BENCH_STRAIGHT_WRITES_H
#define DDSPULSE_BENCH_STRAIGHT_WRITES_H

#include <cstddef>
#include <utility>

#include "demo_writes.h"

template <std::size_t N>
inline int demo_write() {
    constexpr BusWrite write = kDemoWrites[N];
    return kx_outp(write.port, write.value);
}

template <std::size_t First, std::size_t... Index>
inline int straight_writes(std::index_sequence<Index...>) {
    int r = 0;
    // && stops at the first failed write, whose result is returned.
    (void)(... && ((r = demo_write<First + Index>()) == 0));
    return r;
}

// kDemoWrites[First] to kDemoWrites[First + Count - 1]; 0, or the first failure.
template <std::size_t First, std::size_t Count>
inline int demo_writes() {
    static_assert(Count > 0 && First + Count <= kDemoWriteCount);
    return straight_writes<First>(std::make_index_sequence<Count>{});
}

#endif

// An operation and its floor timed in turns within one benchmark: each iteration times a block
// of the one and a block of the other, the order swapped at every iteration, so that the two
// blocks of a pair meet the same moment of the machine. A busy spell then falls on both halves
// of the pairs it meets: it cannot make a ratio by slowing one side's runs and sparing the
// other's, though a busy machine still slows the library's calls more than its floor's. The
// ratio is taken pair by pair, and the median of the pairs' ratios is reported, with the median
// time of each side's blocks per operation (paired_counters).
#ifndef DDSPULSE_BENCH_TIMED_IN_TURNS_H
#define DDSPULSE_BENCH_TIMED_IN_TURNS_H

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <vector>

#include "median.h"
#include "ratio_reporter.h"

namespace bench {

// Out of line, so that each side's loop is a function of its own and starts aligned as one,
// whatever the code around it.
#if defined(__GNUC__)
#define BENCH_NOINLINE __attribute__((noinline))
#else
#define BENCH_NOINLINE
#endif

// The clock's two readings (some tens of ns with the vDSO) are lost in a block of microseconds.
template <typename Run>
BENCH_NOINLINE double block_ns(Run& run, int block) {
    auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < block; ++k) run();
    auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count();
}

// `block` runs of each side per turn: enough for a block to last some microseconds.
template <typename Operation, typename Floor>
void time_in_turns(benchmark::State& state, Operation operation, Floor floor, int block) {
    std::vector<double> operation_ns, floor_ns, ratios;
    // Room for every pair, so that no vector grows between blocks.
    for (auto* v : {&operation_ns, &floor_ns, &ratios}) {
        v->reserve(static_cast<std::size_t>(state.max_iterations));
    }
    bool operation_first = true;
    for (auto _ : state) {
        double operation_block = 0, floor_block = 0;
        if (operation_first) {
            operation_block = block_ns(operation, block);
            floor_block = block_ns(floor, block);
        } else {
            floor_block = block_ns(floor, block);
            operation_block = block_ns(operation, block);
        }
        operation_first = !operation_first;
        operation_ns.push_back(operation_block / block);
        floor_ns.push_back(floor_block / block);
        ratios.push_back(operation_block / floor_block);
    }
    using namespace paired_counters;
    state.counters[kOperationNs] = median_of(operation_ns);
    state.counters[kFloorNs] = median_of(floor_ns);
    state.counters[kRatio] = median_of(ratios);
}

}  // namespace bench

#endif

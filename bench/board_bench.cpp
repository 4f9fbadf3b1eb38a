// The library's cost per word against the floor: the same number of bare kx_outp calls to the
// null driver, each result tested as the library tests it. Ratios are printed after the runs.
#include <benchmark/benchmark.h>

#include "ddspulse/board.h"
#include "demo_load_configuration.h"
#include "ratio_reporter.h"

namespace {

constexpr PortAddress kDataPort = 0x346;
constexpr int kDemoWrites = 71;
constexpr double kIsaWriteNs = 1000.0;  // one I/O write on an ISA bus takes about 1 us

// n single-byte writes to the data register; the first failure ends them.
int bare_writes(int n) {
    for (int i = 0; i < n; ++i) {
        if (int r = kx_outp(kDataPort, i & 0xFF)) return r;
    }
    return 0;
}

void floor_writes(benchmark::State& state, int n) {
    for (auto _ : state) benchmark::DoNotOptimize(bare_writes(n));
}

void frequency_word(benchmark::State& state) {
    board_set_port_base(0x340);
    board_set_clock_mhz(100.0);
    for (auto _ : state) benchmark::DoNotOptimize(board_load_frequency(6.25));
}

void phase_word(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(board_load_phase(90.0));
}

void instruction_word(benchmark::State& state) {
    board_set_clock_mhz(100.0);
    board_begin_load(TARGET_INSTRUCTIONS);
    for (auto _ : state) {
        benchmark::DoNotOptimize(board_load_instruction(0, 1, 1, 0, 1, 511, 0, 0, 1e9));
    }
}

void demo_load(benchmark::State& state) {
    for (auto _ : state) demo_load_configuration();
}

// One floor per write count: frequency and phase words share the 4-write floor.
BENCHMARK_CAPTURE(floor_writes, 4_writes, 4);
BENCHMARK(frequency_word);
BENCHMARK(phase_word);
BENCHMARK_CAPTURE(floor_writes, 10_writes, 10);
BENCHMARK(instruction_word);
BENCHMARK_CAPTURE(floor_writes, 71_writes, kDemoWrites)->Unit(benchmark::kMicrosecond);
BENCHMARK(demo_load)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(
        {
            {"frequency word", "frequency_word", "floor_writes/4_writes", 2.0},
            {"phase word", "phase_word", "floor_writes/4_writes", 0.0},
            {"instruction word", "instruction_word", "floor_writes/10_writes", 1.5},
            {"demo load", "demo_load", "floor_writes/71_writes", 0.0},
        },
        {{"demo load vs ISA bus", "demo_load", kDemoWrites * kIsaWriteNs}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

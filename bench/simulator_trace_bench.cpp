// The board simulator's cost per kx_outp call with a trace next to the same calls without one,
// in the same run. The simulator is the real shared library, opened with the settings of each
// case; every call's result is checked, and a wrong one ends the run.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kxiodrv.h"
#include "ratio_reporter.h"

namespace {

// Enough calls for a steady figure, few enough that the trace stays near 50 MB.
constexpr benchmark::IterationCount kCalls = 2000000;

std::string trace_path() {
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder != nullptr ? folder : "/tmp") + "/simulator_trace_bench." +
           std::to_string(getpid()) + ".txt";
}

void expect(int result, int expected, const char* call) {
    if (result == expected) return;
    std::fprintf(stderr, "simulator_trace_bench: %s returned %d, expected %d\n", call, result,
                 expected);
    std::exit(1);
}

// Writes through the eight board ports, every byte value in turn.
void board_writes(benchmark::State& state, bool traced) {
    std::string trace = trace_path();
    if (traced) {
        setenv("KXIODRV_TRACE", trace.c_str(), 1);
    } else {
        unsetenv("KXIODRV_TRACE");
    }
    expect(InitMorvix(), 0, "InitMorvix");
    unsigned i = 0;
    for (auto _ : state) {
        expect(kx_outp(static_cast<PortAddress>(0x340 + (i & 7)), static_cast<int>(i & 0xFF)), 0,
               "kx_outp");
        ++i;
    }
    expect(CloseMorvix(), 0, "CloseMorvix");
    std::remove(trace.c_str());
}

void untraced_write(benchmark::State& state) {
    board_writes(state, false);
}
void traced_write(benchmark::State& state) {
    board_writes(state, true);
}

BENCHMARK(untraced_write)->Iterations(kCalls)->Repetitions(5);
BENCHMARK(traced_write)->Iterations(kCalls)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    for (const char* name : {"KXIODRV_FAIL_AT", "KXIODRV_LENIENT", "KXIODRV_PORT_BASE"})
        unsetenv(name);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter({{"traced simulator call", "traced_write", "untraced_write", 3.0}}, {},
                           {});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

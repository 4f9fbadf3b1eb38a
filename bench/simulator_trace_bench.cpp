// The board simulator's cost per kx_outp call with a trace next to the same calls without one,
// and next to the least a line in a file can cost when it must be there as the call returns:
// one write(2) of a line of the same length, in the same run. The simulator is the real shared
// library, opened with the settings of each case; every call's result is checked, and a wrong
// one ends the run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ddspulse/board_facts.h"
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
        expect(kx_outp(static_cast<PortAddress>(DDSPULSE_DEFAULT_PORT_BASE + (i & 7)),
                       static_cast<int>(i & 0xFF)),
               0, "kx_outp");
        ++i;
    }
    expect(CloseMorvix(), 0, "CloseMorvix");
    std::remove(trace.c_str());
}

// A trace line's length, written straight to a file of its own.
void line_written_through(benchmark::State& state) {
    static const char kLine[] = "kx_outp 0x0340 0x00 -> 0\n";
    std::string path = trace_path();
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    expect(fd >= 0 ? 0 : -1, 0, "open");
    for (auto _ : state) {
        expect(static_cast<int>(write(fd, kLine, sizeof kLine - 1)), sizeof kLine - 1, "write");
    }
    close(fd);
    std::remove(path.c_str());
}

void untraced_write(benchmark::State& state) {
    board_writes(state, false);
}
void traced_write(benchmark::State& state) {
    board_writes(state, true);
}

BENCHMARK(untraced_write)->Iterations(kCalls)->Repetitions(5);
BENCHMARK(traced_write)->Iterations(kCalls)->Repetitions(5);
BENCHMARK(line_written_through)->Iterations(kCalls)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    for (const char* name : {"KXIODRV_FAIL_AT", "KXIODRV_LENIENT", "KXIODRV_PORT_BASE"})
        unsetenv(name);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(
        {{"traced simulator call / line write", "traced_write", "line_written_through", 2.0},
         {"traced simulator call / untraced", "traced_write", "untraced_write", 0.0}},
        {}, {});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

// The board simulator's cost per kx_outp call with a trace next to the same calls without one,
// and next to the least a line in a file can cost when it must be there as the call returns:
// one write(2) of a line of the same length, in the same run; and the untraced call next to a
// do-nothing driver's, a shared library of its own, called the same way. The simulator is the
// real shared library, opened with the settings of each case; every call's result is checked,
// and a wrong one ends the run.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ddspulse/board_facts.h"
#include "kxiodrv.h"
#include "ratio_reporter.h"
#include "timed_in_turns.h"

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

using PortWrite = int (*)(PortAddress port, int value);

// Writes through the eight board ports, every byte value in turn, each through a pointer to the
// driver's kx_outp, as a program that loads the driver at run time calls it.
class PortWrites {
  public:
    explicit PortWrites(PortWrite write) : write_(write) { benchmark::DoNotOptimize(write_); }
    void operator()() {
        expect(write_(static_cast<PortAddress>(DDSPULSE_DEFAULT_PORT_BASE + (i_ & 7)),
                      static_cast<int>(i_ & 0xFF)),
               0, "kx_outp");
        ++i_;
    }

  private:
    PortWrite write_;
    unsigned i_ = 0;
};

// The simulator opened with a trace at `trace`, or none when it is empty.
void open_simulator(const std::string& trace) {
    if (trace.empty()) {
        unsetenv("KXIODRV_TRACE");
    } else {
        setenv("KXIODRV_TRACE", trace.c_str(), 1);
    }
    expect(InitMorvix(), 0, "InitMorvix");
}

void board_writes(benchmark::State& state, bool traced) {
    std::string trace = traced ? trace_path() : "";
    open_simulator(trace);
    PortWrites writes(&kx_outp);
    for (auto _ : state) writes();
    expect(CloseMorvix(), 0, "CloseMorvix");
    if (traced) std::remove(trace.c_str());
}

// The do-nothing driver's kx_outp, from a library of its own, opened so that its name does not
// stand for the simulator's, which this program links.
PortWrite do_nothing_driver() {
    void* driver = dlopen(DO_NOTHING_DRIVER, RTLD_NOW | RTLD_LOCAL);
    if (driver == nullptr) {
        std::fprintf(stderr, "simulator_trace_bench: %s\n", dlerror());
        std::exit(1);
    }
    void* write = dlsym(driver, "kx_outp");
    expect(write != nullptr ? 0 : -1, 0, "dlsym kx_outp");
    return reinterpret_cast<PortWrite>(write);
}

// The untraced simulator and the do-nothing driver timed in turns, 1000 calls a block.
void untraced_beside_do_nothing(benchmark::State& state) {
    PortWrites do_nothing(do_nothing_driver());
    open_simulator("");
    PortWrites simulator(&kx_outp);
    bench::time_in_turns(state, simulator, do_nothing, 1000);
    expect(CloseMorvix(), 0, "CloseMorvix");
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
BENCHMARK(untraced_beside_do_nothing)->Iterations(kCalls / 1000)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    for (const char* name : {"KXIODRV_FAIL_AT", "KXIODRV_LENIENT", "KXIODRV_PORT_BASE"})
        unsetenv(name);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(
        {{"traced simulator call / line write", "traced_write", "line_written_through", 2.0},
         {"traced simulator call / untraced", "traced_write", "untraced_write", 0.0}},
        {{"untraced simulator call / do-nothing driver", "untraced_beside_do_nothing", 5.0}}, {});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

// Each library operation against its floor: the same ports and bytes as straight-line kx_outp
// calls to the null driver, in another translation unit. Before timing, each operation and each
// floor is run once with the null driver keeping its writes, which must be the demonstration's
// (tests/golden/demo_trace.txt); while timing, every result is checked. Either failing ends the
// run with a message. Ratios are printed after the runs.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ddspulse/board.h"
#include "demo_load_configuration.h"
#include "null_driver.h"
#include "ratio_reporter.h"
#include "straight_writes.h"

namespace {

// Where each timed operation's writes stand among the demonstration's.
constexpr std::size_t kFrequencyWordAt = 4;  // 6.25 MHz at 100 MHz, after the opening
constexpr std::size_t kPhaseWordAt = 20;     // 90 degrees, phase bank A's second word
constexpr std::size_t kInstructionAt = 40;   // the first instruction, number 0
constexpr double kIsaWriteNs = 1000.0;       // one I/O write on an ISA bus takes about 1 us

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "board_bench: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

void require_result(const char* call, int result, int expected) {
    if (result != expected) {
        fail(std::string(call) + " returned " + std::to_string(result) + ", not " +
             std::to_string(expected));
    }
}

std::string write_text(const BusWrite& w) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%02x to 0x%04x", static_cast<unsigned>(w.value), w.port);
    return text;
}

// Runs `operation` once with the null driver keeping its writes, which must be the
// demonstration's writes from `first`, `count` of them.
template <typename Operation>
void require_writes(const std::string& name, Operation operation, std::size_t first,
                    std::size_t count) {
    null_driver::start_keeping();
    operation();
    std::vector<BusWrite> got = null_driver::stop_keeping();
    std::vector<BusWrite> expected(kDemoWrites + first, kDemoWrites + first + count);
    if (got == expected) return;
    std::size_t k = 0;
    while (k < got.size() && k < expected.size() && got[k] == expected[k]) ++k;
    std::string what = name + " did not write the demonstration's writes " + std::to_string(first) +
                       " to " + std::to_string(first + count - 1) + ": it wrote " +
                       std::to_string(got.size()) + " bytes";
    if (k < got.size() && k < expected.size()) {
        what += ", and its write " + std::to_string(k) + " is " + write_text(got[k]) +
                " where the demonstration's is " + write_text(expected[k]);
    }
    fail(what);
}

// ---- The library's operations, each result checked ----

void frequency_word() {
    require_result("board_load_frequency(6.25)", board_load_frequency(6.25), 0);
}

void phase_word() {
    require_result("board_load_phase(90.0)", board_load_phase(90.0), 0);
}

// The instruction's number, counted from 0 after each opening of instruction memory.
int next_number = 0;

void open_instruction_memory() {
    require_result("board_begin_load(TARGET_INSTRUCTIONS)", board_begin_load(TARGET_INSTRUCTIONS),
                   0);
    next_number = 0;
}

void instruction_word() {
    require_result("board_load_instruction", board_load_instruction(0, 1, 1, 0, 1, 511, 0, 0, 1e9),
                   next_number);
    // Numbers end at INT_MAX: open the memory again long before.
    if (++next_number == INT_MAX / 2) open_instruction_memory();
}

// ---- Timing ----

template <void (*Operation)()>
void time_operation(benchmark::State& state) {
    for (auto _ : state) Operation();
}

void time_instruction_word(benchmark::State& state) {
    open_instruction_memory();
    for (auto _ : state) instruction_word();
}

template <std::size_t First, std::size_t Count>
void floor_operation() {
    require_result("the floor's writes", demo_writes<First, Count>(), 0);
}

template <std::size_t First, std::size_t Count>
void time_floor(benchmark::State& state) {
    for (auto _ : state) floor_operation<First, Count>();
}

// ---- Checks before timing ----

void check_library_and_floors() {
    board_set_port_base(0x340);
    board_set_clock_mhz(100.0);
    require_writes("board_load_frequency(6.25)", frequency_word, kFrequencyWordAt, 4);
    require_writes("board_load_phase(90.0)", phase_word, kPhaseWordAt, 4);
    open_instruction_memory();
    require_writes("board_load_instruction", instruction_word, kInstructionAt, 10);
    require_writes("demo_load_configuration", demo_load_configuration, 0, kDemoWriteCount);

    require_writes("the frequency word's floor", floor_operation<kFrequencyWordAt, 4>,
                   kFrequencyWordAt, 4);
    require_writes("the phase word's floor", floor_operation<kPhaseWordAt, 4>, kPhaseWordAt, 4);
    require_writes("the instruction's floor", floor_operation<kInstructionAt, 10>, kInstructionAt,
                   10);
    require_writes("the demo load's floor", floor_operation<0, kDemoWriteCount>, 0,
                   kDemoWriteCount);
}

void register_benchmarks() {
    using benchmark::RegisterBenchmark;
    RegisterBenchmark("floor/frequency_word", time_floor<kFrequencyWordAt, 4>);
    RegisterBenchmark("frequency_word", time_operation<frequency_word>);
    RegisterBenchmark("floor/phase_word", time_floor<kPhaseWordAt, 4>);
    RegisterBenchmark("phase_word", time_operation<phase_word>);
    RegisterBenchmark("floor/instruction_word", time_floor<kInstructionAt, 10>);
    RegisterBenchmark("instruction_word", time_instruction_word);
    RegisterBenchmark("floor/demo_load", time_floor<0, kDemoWriteCount>)
        ->Unit(benchmark::kMicrosecond);
    RegisterBenchmark("demo_load", time_operation<demo_load_configuration>)
        ->Unit(benchmark::kMicrosecond);
}

// Defaults that the command line overrides: repetitions in random order, so that an operation
// and its floor meet the same moments of a busy machine.
std::vector<char*> arguments_with_defaults(int argc, char** argv) {
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char repetitions[] = "--benchmark_repetitions=15";
    static char min_time[] = "--benchmark_min_time=0.05";
    std::vector<char*> arguments = {argv[0], interleave, repetitions, min_time};
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    arguments.push_back(nullptr);
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> arguments = arguments_with_defaults(argc, argv);
    int count = static_cast<int>(arguments.size()) - 1;
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
    check_library_and_floors();
    register_benchmarks();
    constexpr double kGoal = 1.2;
    RatioReporter reporter(
        {
            {"frequency word", "frequency_word", "floor/frequency_word", kGoal},
            {"phase word", "phase_word", "floor/phase_word", kGoal},
            {"instruction word", "instruction_word", "floor/instruction_word", kGoal},
            {"demo load", "demo_load", "floor/demo_load", kGoal},
        },
        {{"demo load vs ISA bus", "demo_load",
          static_cast<double>(kDemoWriteCount) * kIsaWriteNs}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

// Each library operation against its floor: the same ports and bytes as straight-line kx_outp
// calls to the null driver, in another translation unit. Every result is checked while timing;
// board_bench_writes checks, built the same way, that the operations and floors write the
// demonstration's bytes. Ratios are printed after the runs.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_operations.h"
#include "demo_load_configuration.h"
#include "ratio_reporter.h"

namespace {

using namespace bench;

constexpr double kIsaWriteNs = 1000.0;  // one I/O write on an ISA bus takes about 1 us

template <void (*Operation)()>
void time_operation(benchmark::State& state) {
    for (auto _ : state) Operation();
}

void time_instruction_word(benchmark::State& state) {
    open_instruction_memory();
    int expected = 0;
    for (auto _ : state) {
        instruction_word(expected);
        if (++expected == kReopenAfter) {
            open_instruction_memory();
            expected = 0;
        }
    }
}

template <std::size_t First, std::size_t Count>
void time_floor(benchmark::State& state) {
    for (auto _ : state) floor_writes<First, Count>();
}

void register_benchmarks() {
    using benchmark::RegisterBenchmark;
    RegisterBenchmark("floor/frequency_word", time_floor<kFrequencyWordAt, kRegisterWordWrites>);
    RegisterBenchmark("frequency_word", time_operation<frequency_word>);
    RegisterBenchmark("floor/phase_word", time_floor<kPhaseWordAt, kRegisterWordWrites>);
    RegisterBenchmark("phase_word", time_operation<phase_word>);
    RegisterBenchmark("floor/instruction_word", time_floor<kInstructionAt, kInstructionWrites>);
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
    set_up_board();
    register_benchmarks();
    constexpr double kGoal = 1.2;
    RatioReporter reporter(
        {
            {"frequency word", "frequency_word", "floor/frequency_word", kGoal},
            {"phase word", "phase_word", "floor/phase_word", kGoal},
            {"instruction word", "instruction_word", "floor/instruction_word", kGoal},
            {"demo load", "demo_load", "floor/demo_load", kGoal},
        },
        {{"demo load vs ISA bus", "demo_load", static_cast<double>(kDemoWriteCount) * kIsaWriteNs}},
        RatioReporter::Statistic::median);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

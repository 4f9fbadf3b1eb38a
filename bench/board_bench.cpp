// Each library operation against its floor: the same ports and bytes as straight-line kx_outp
// calls to the null driver, in another translation unit, the two timed in turns. Every result
// is checked while timing; board_bench_writes checks, built the same way, that the operations
// and floors write the demonstration's bytes. Ratios are printed after the runs.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_operations.h"
#include "ratio_reporter.h"
#include "timed_in_turns.h"

namespace {

using namespace bench;

constexpr double kIsaWriteNs = 1000.0;  // one I/O write on an ISA bus takes about 1 us

// Blocks of some microseconds each.
constexpr int kWordBlock = 1000;
constexpr int kDemoLoadBlock = 100;

// Lambdas, not pointers, so that each side's calls are inlined into its timed block.
template <void (*Operation)(), void (*Floor)(), int kBlock>
void time_against_floor(benchmark::State& state) {
    time_in_turns(
        state, [] { Operation(); }, [] { Floor(); }, kBlock);
}

// Each instruction must be given the next number; the memory is opened again before the
// numbers run out.
class NumberedInstructions {
  public:
    NumberedInstructions() { open_instruction_memory(); }
    void operator()() {
        instruction_word(expected_);
        if (++expected_ == kReopenAfter) {
            open_instruction_memory();
            expected_ = 0;
        }
    }

  private:
    int expected_ = 0;
};

void time_instruction_word(benchmark::State& state) {
    time_in_turns(
        state, NumberedInstructions{}, [] { floor_writes<kInstructionAt, kInstructionWrites>(); },
        kWordBlock);
}

void register_benchmarks() {
    using benchmark::RegisterBenchmark;
    RegisterBenchmark(
        "frequency_word",
        time_against_floor<frequency_word, floor_writes<kFrequencyWordAt, kRegisterWordWrites>,
                           kWordBlock>);
    RegisterBenchmark(
        "phase_word",
        time_against_floor<phase_word, floor_writes<kPhaseWordAt, kRegisterWordWrites>,
                           kWordBlock>);
    RegisterBenchmark("instruction_word", time_instruction_word);
    RegisterBenchmark(
        "demo_load",
        time_against_floor<demo_load_checked, floor_writes<0, kDemoWriteCount>, kDemoLoadBlock>)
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
    RatioReporter reporter({},
                           {
                               {"frequency word", "frequency_word", kGoal},
                               {"phase word", "phase_word", kGoal},
                               {"instruction word", "instruction_word", kGoal},
                               {"demo load", "demo_load", kGoal},
                           },
                           {{"demo load vs ISA bus", "demo_load", paired_counters::kOperationNs,
                             static_cast<double>(kDemoWriteCount) * kIsaWriteNs}},
                           RatioReporter::Statistic::median);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

// Runs each timed operation and each floor of the benchmark once, built as the benchmark is,
// against a driver that keeps the writes: they must be the demonstration's writes that the
// floor stands for (tests/golden/demo_trace.txt). A difference ends the run with a message.
#include <string>
#include <vector>

#include "bench_operations.h"
#include "demo_load_configuration.h"
#include "keeping_driver.h"

namespace {

using namespace bench;

std::string write_text(const BusWrite& w) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%02x to 0x%04x", static_cast<unsigned>(w.value), w.port);
    return text;
}

// Runs `operation` once; its writes must be the demonstration's from `first`, `count` of them.
template <typename Operation>
void require_writes(const std::string& name, Operation operation, std::size_t first,
                    std::size_t count) {
    keeping_driver::take_writes();
    operation();
    std::vector<BusWrite> got = keeping_driver::take_writes();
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

void first_instruction_word() {
    open_instruction_memory();
    keeping_driver::take_writes();
    instruction_word(0);
}

}  // namespace

int main() {
    set_up_board();
    require_writes("board_load_frequency(6.25)", frequency_word, kFrequencyWordAt,
                   kRegisterWordWrites);
    require_writes("board_load_phase(90.0)", phase_word, kPhaseWordAt, kRegisterWordWrites);
    require_writes("board_load_instruction", first_instruction_word, kInstructionAt,
                   kInstructionWrites);
    require_writes("demo_load_configuration", demo_load_configuration, 0, kDemoWriteCount);
    require_writes("the demo's load, its results checked", demo_load_checked, 0, kDemoWriteCount);

    require_writes("the frequency word's floor",
                   floor_writes<kFrequencyWordAt, kRegisterWordWrites>, kFrequencyWordAt,
                   kRegisterWordWrites);
    require_writes("the phase word's floor", floor_writes<kPhaseWordAt, kRegisterWordWrites>,
                   kPhaseWordAt, kRegisterWordWrites);
    require_writes("the instruction's floor", floor_writes<kInstructionAt, kInstructionWrites>,
                   kInstructionAt, kInstructionWrites);
    require_writes("the demo load's floor", floor_writes<0, kDemoWriteCount>, 0, kDemoWriteCount);
    std::printf(
        "board_bench_writes: every timed operation and floor writes the demonstration's "
        "bytes\n");
    return 0;
}

// The program loader's CPU time against the bus time of its writes: generated programs of 10^3,
// 10^4 and 10^5 instructions in JSON and TOML are read, checked and loaded into the null driver.
// One ISA port write takes about 1 us, so the bus time of a load is its writes in us. Also the
// peak heap of one more run, counted apart from the timed ones, to show that memory grows with
// the file and no faster.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "counted_heap.h"
#include "ddspulse/program/check.h"
#include "ddspulse/program/load.h"
#include "ddspulse/program/write.h"
#include "program_bench_support.h"
#include "word_layout.h"

namespace {

using namespace ddspulse::program;
using bench_support::cpu_ns;
using bench_support::number;

constexpr double kIsaWriteNs = 1000.0;

// A run that did not read, check and load the whole program ends the benchmark.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "program_bench: %s\n", what);
    std::exit(1);
}
int repetitions = 5;

// Full register banks and `count` instructions that use every field.
Program generated(int count) {
    Program p;
    p.clock_mhz = Located<double>{100.0, 0};
    for (RegisterBank* bank : {&p.frequency, &p.phase_a, &p.phase_b}) {
        bank->given = true;
        for (int k = 0; k < 16; ++k) bank->registers.push_back({1.5 * k, "", 0});
    }
    p.instructions_given = true;
    for (int k = 0; k < count; ++k) {
        Instruction ins;
        ins.frequency_register = number(k % 16);
        ins.phase_a_register = number((k / 16) % 16);
        ins.phase_b_register = number((k / 3) % 16);
        ins.channel_a = Located<bool>{k % 2 == 0, 0};
        ins.channel_b = Located<bool>{k % 3 != 0, 0};
        ins.flags.number = number(k % 1024);
        ins.opcode = number(k % 9);
        ins.operand = number(k % 9 == 2 ? 1 + k % 1000 : k % 9 == 7 ? 2 + k % 1000 : k % 1000);
        ins.length_ns = Located<double>{50.0 + 10.0 * (k % 5000), 0};
        p.instructions.push_back(std::move(ins));
    }
    return p;
}

struct Timing {
    double read_ns = 0, check_ns = 0, load_ns = 0;
    long long writes = 0;
    long long peak_bytes = 0;
    double total() const { return read_ns + check_ns + load_ns; }
};

// One read, check and load; the loader's own work, the text already in memory.
Timing run_once(const std::string& text, Format format, int instruction_count) {
    Timing t;
    double start = cpu_ns();
    ReadResult read = read_program(text, format);
    double read_end = cpu_ns();
    if (!read.is_program || !read.problems.errors.empty())
        fail("the generated program is not read");
    Checked checked = check_program(read.program);
    double check_end = cpu_ns();
    if (!checked.plan) fail("the generated program fails the check");
    LoadOutcome outcome = load_plan(*checked.plan, {});
    double load_end = cpu_ns();
    if (!outcome.ok || outcome.writes != checked.plan->writes(false) ||
        outcome.writes <
            static_cast<long long>(instruction_count) * ddspulse::layout::kInstructionWordBytes) {
        fail("the load did not make every write of the program");
    }
    t.read_ns = read_end - start;
    t.check_ns = check_end - read_end;
    t.load_ns = load_end - check_end;
    t.writes = outcome.writes;
    return t;
}

// The peak heap of one more run, its allocations counted.
long long peak_heap(const std::string& text, Format format, int instruction_count) {
    counted_heap::start();
    run_once(text, format, instruction_count);
    return counted_heap::stop();
}

// The fastest of a few timed runs, the one least disturbed by the rest of the machine, with
// the peak heap of a counted run.
Timing fastest(const std::string& text, Format format, int instruction_count) {
    Timing best = run_once(text, format, instruction_count);
    for (int k = 1; k < repetitions; ++k) {
        Timing t = run_once(text, format, instruction_count);
        if (t.total() < best.total()) best = t;
    }
    best.peak_bytes = peak_heap(text, format, instruction_count);
    return best;
}

}  // namespace

// --quick: 10^3 instructions, one run each, so that a test suite sees it build and run; its
// figures are not judged.
int main(int argc, char** argv) {
    bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    struct Kind {
        Format format;
        const char* name;
        double goal;  // of the bus time, at 10^5 instructions
    };
    const Kind kKinds[] = {{Format::json, "JSON", 0.25}, {Format::toml, "TOML", 1.0}};
    const std::vector<int> kCounts =
        quick ? std::vector<int>{1000} : std::vector<int>{1000, 10000, 100000};
    if (quick) repetitions = 1;
    std::printf("%-5s %8s %9s %10s %9s %9s %9s %9s %9s %11s %10s\n", "file", "instr", "writes",
                "text bytes", "read ms", "check ms", "load ms", "bus ms", "fraction", "heap bytes",
                "heap/text");
    bool met = true;
    for (const Kind& kind : kKinds) {
        double first_per_instruction = 0;
        for (int count : kCounts) {
            std::string text = write_program(generated(count), kind.format);
            Timing t = fastest(text, kind.format, count);
            double bus_ns = static_cast<double>(t.writes) * kIsaWriteNs;
            double fraction = t.total() / bus_ns;
            std::printf("%-5s %8d %9lld %10zu %9.2f %9.2f %9.2f %9.1f %9.3f %11lld %10.2f\n",
                        kind.name, count, t.writes, text.size(), t.read_ns / 1e6, t.check_ns / 1e6,
                        t.load_ns / 1e6, bus_ns / 1e6, fraction, t.peak_bytes,
                        static_cast<double>(t.peak_bytes) / static_cast<double>(text.size()));
            double per_instruction = t.total() / count;
            if (count == kCounts[0]) first_per_instruction = per_instruction;
            if (count == kCounts.back() && !quick) {
                bool ok = fraction <= kind.goal;
                met = met && ok;
                std::printf(
                    "%-5s at %d instructions: %.3f of the bus time, goal <= %.2f: %s; "
                    "CPU per instruction %.2fx that at %d\n",
                    kind.name, count, fraction, kind.goal, ok ? "met" : "MISSED",
                    per_instruction / first_per_instruction, kCounts[0]);
            }
        }
    }
    if (!quick) std::printf("%s\n", met ? "goals met" : "goals MISSED");
    return 0;
}

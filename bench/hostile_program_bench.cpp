// Hostile program files against clean ones of the same size: each hostile file (10^5 entries of
// unknown labels, missing flag names, many flag names, distinct problems, long names, values of
// the wrong kind, unknown keys, unknown register names) and a clean file of as many bytes, in
// JSON and TOML, go through what ddspulse-load does before it opens the driver: read and check,
// print the first problems, and write the JSON dry run with every problem (or the plan). The
// CPU time (the fastest of three runs) and the peak heap (one counted run) of each hostile file
// are divided by those of its clean file: the goal is 3 or less for each.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "counted_heap.h"
#include "ddspulse/program/check.h"
#include "ddspulse/program/report.h"
#include "ddspulse/program/write.h"
#include "program_bench_support.h"

namespace {

using namespace ddspulse::program;
using bench_support::cpu_ns;
using bench_support::name;
using bench_support::number;

constexpr double kGoal = 3.0;
constexpr int kFlagNames = 10;
int repetitions = 3;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "hostile_program_bench: %s\n", what.c_str());
    std::exit(1);
}

// Named registers, named flag bits, and `count` labelled instructions that use the names.
Program clean(int count) {
    Program p;
    p.clock_mhz = Located<double>{100.0, 0};
    for (RegisterBank* bank : {&p.frequency, &p.phase_a, &p.phase_b}) {
        bank->given = true;
        for (int k = 0; k < 16; ++k)
            bank->registers.push_back({1.5 * k, "r" + std::to_string(k), 0});
    }
    for (int k = 0; k < kFlagNames; ++k)
        p.flag_names.push_back({"flag" + std::to_string(k), {k, 0}});
    p.instructions_given = true;
    for (int k = 0; k < count; ++k) {
        Instruction ins;
        ins.label = Located<NameId>{p.add_name("l" + std::to_string(k)), 0};
        ins.frequency_register = name(p, "r" + std::to_string(k % 16));
        ins.phase_a_register = number((k / 16) % 16);
        ins.phase_b_register = number((k / 3) % 16);
        ins.channel_a = Located<bool>{k % 2 == 0, 0};
        ins.channel_b = Located<bool>{k % 3 != 0, 0};
        ins.flags.as_list = true;
        ins.flags.bits.push_back(name(p, "flag" + std::to_string(k % kFlagNames)));
        ins.opcode = number(k % 2 == 0 ? 0 : 6);
        ins.operand = k % 2 == 0 ? number(k % 1000) : name(p, "l" + std::to_string(k / 2));
        ins.length_ns = Located<double>{50.0 + 10.0 * (k % 5000), 0};
        p.instructions.push_back(std::move(ins));
    }
    return p;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The same change in either format's spelling: TOML "key = value", JSON "\"key\":value".
std::string edited(const std::string& text, Format format, const std::string& key,
                   const std::string& value, const std::string& new_key,
                   const std::string& new_value) {
    if (format == Format::toml) {
        return replaced(text, key + " = " + value + "\n", new_key + " = " + new_value + "\n");
    }
    return replaced(text, "\"" + key + "\":" + value, "\"" + new_key + "\":" + new_value);
}

struct Hostile {
    const char* name;
    std::function<Program(int entries)> program;
    std::function<std::string(const std::string& text, Format format)> edit;  // or none
};

std::vector<Hostile> hostile_cases() {
    return {
        {"unknown labels",
         [](int n) {
             Program p = clean(n);
             for (int k = 0; k < n; ++k)
                 p.instructions[k].operand = name(p, "m" + std::to_string(k));
             return p;
         },
         nullptr},
        {"missing flag names",
         [](int n) {
             Program p = clean(n);
             for (int k = 0; k < n; ++k) {
                 p.instructions[k].flags.bits = {name(p, "g" + std::to_string(k))};
             }
             return p;
         },
         nullptr},
        // Half the entries are flag names, each looked up by one instruction, with one missing.
        {"many flag names",
         [](int n) {
             Program p = clean(n / 2);
             p.flag_names.clear();
             for (int k = 0; k < n / 2; ++k) {
                 p.flag_names.push_back({"flag" + std::to_string(k), {k % kFlagNames, 0}});
                 p.instructions[k].flags.bits = {name(p, "flag" + std::to_string(k)),
                                                 name(p, "g" + std::to_string(k))};
             }
             return p;
         },
         nullptr},
        {"distinct problems",
         [](int n) {
             Program p = clean(n);
             for (int k = 0; k < n; ++k) {
                 Instruction& ins = p.instructions[k];
                 switch (k % 8) {
                     case 0:
                         ins.frequency_register = number(99);
                         break;
                     case 1:
                         ins.phase_a_register = name(p, "nowhere" + std::to_string(k));
                         break;
                     case 2:
                         ins.opcode = number(9);
                         break;
                     case 3:
                         ins.flags.as_list = false;
                         ins.flags.number = number(1024);
                         break;
                     case 4:
                         ins.length_ns->value = 1.0;
                         break;
                     case 5:
                         ins.opcode = number(0);
                         ins.operand = number(1 << 21);
                         break;
                     case 6:
                         ins.channel_a.reset();
                         break;
                     default:
                         ins.label->value = p.add_name("l0");
                         break;
                 }
             }
             return p;
         },
         nullptr},
        {"long names",
         [](int n) {
             Program p = clean(n);
             const std::string kLong(200, 'x');
             for (int k = 0; k < n; ++k) {
                 p.instructions[k].label->value = p.add_name(kLong + std::to_string(k));
                 p.instructions[k].operand = name(p, kLong + "y" + std::to_string(k));
             }
             return p;
         },
         nullptr},
        {"wrong kinds", clean,
         [](const std::string& text, Format format) {
             return edited(text, format, "channel_a", "true", "channel_a", "1");
         }},
        {"unknown keys", clean,
         [](const std::string& text, Format format) {
             return edited(text, format, "channel_b", "true", "channel_c", "true");
         }},
        // Half the entries are registers of one bank, far too many, each name unknown.
        {"unknown registers",
         [](int n) {
             Program p = clean(n / 2);
             for (int k = 16; k < n / 2; ++k) {
                 p.frequency.registers.push_back({1.0, "r" + std::to_string(k), 0});
             }
             for (int k = 0; k < n / 2; ++k) {
                 p.instructions[k].frequency_register = name(p, "s" + std::to_string(k));
             }
             return p;
         },
         nullptr},
    };
}

struct Outcome {
    std::size_t errors = 0;
    bool planned = false;
};

// What ddspulse-load does with the file before the driver, --check --format json included.
Outcome tool_work(const std::string& text, Format format) {
    Checked checked = read_and_check(text, format);
    std::ostringstream err;
    write_problems(err, checked.problems, "bench", "the JSON report lists them all");
    std::string json = json_text(dry_run_json(checked, "bench", false));
    if (err.str().size() > 200000 || json.empty()) fail("a report is out of bounds");
    return {checked.problems.errors.size(), checked.plan.has_value()};
}

struct Measure {
    double cpu_ns = 0;
    long long heap = 0;
    Outcome outcome;
};

Measure measure(const std::string& text, Format format) {
    Measure m;
    for (int k = 0; k < repetitions; ++k) {
        double start = cpu_ns();
        m.outcome = tool_work(text, format);
        double took = cpu_ns() - start;
        if (k == 0 || took < m.cpu_ns) m.cpu_ns = took;
    }
    counted_heap::start();
    tool_work(text, format);
    m.heap = counted_heap::stop();
    return m;
}

// A clean file of about `bytes` bytes.
std::string clean_text(std::size_t bytes, Format format) {
    constexpr int kSample = 1000;
    double per_instruction =
        static_cast<double>(write_program(clean(kSample), format).size()) / kSample;
    return write_program(clean(static_cast<int>(static_cast<double>(bytes) / per_instruction)),
                         format);
}

}  // namespace

// --quick: 10^3 entries, one run each, so that a test suite sees it build and run; its figures
// are not judged.
int main(int argc, char** argv) {
    bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    int entries = quick ? 1000 : 100000;
    if (quick) repetitions = 1;
    std::printf("%-18s %-4s %10s %10s %8s %9s %9s %6s %11s %11s %6s\n", "hostile file", "fmt",
                "bytes", "clean", "errors", "ms", "clean ms", "time", "heap", "clean heap", "heap");
    double worst_time = 0, worst_heap = 0;
    std::string worst_time_case, worst_heap_case;
    for (const Hostile& h : hostile_cases()) {
        for (Format format : {Format::json, Format::toml}) {
            const char* format_name = format == Format::json ? "JSON" : "TOML";
            std::string text = write_program(h.program(entries), format);
            if (h.edit) {
                std::string edited_text = h.edit(text, format);
                if (edited_text == text) fail(std::string(h.name) + ": the edit changed nothing");
                text = std::move(edited_text);
            }
            std::string floor_text = clean_text(text.size(), format);
            Measure bad = measure(text, format);
            Measure good = measure(floor_text, format);
            if (bad.outcome.planned || bad.outcome.errors < static_cast<std::size_t>(entries) / 8)
                fail(std::string(h.name) + ": the hostile file is not refused for each entry");
            if (!good.outcome.planned) fail("the clean file fails the check");
            double time = bad.cpu_ns / good.cpu_ns;
            double heap = static_cast<double>(bad.heap) / static_cast<double>(good.heap);
            std::printf("%-18s %-4s %10zu %10zu %8zu %9.1f %9.1f %6.2f %11lld %11lld %6.2f\n",
                        h.name, format_name, text.size(), floor_text.size(), bad.outcome.errors,
                        bad.cpu_ns / 1e6, good.cpu_ns / 1e6, time, bad.heap, good.heap, heap);
            std::fflush(stdout);
            std::string which = std::string(h.name) + " " + format_name;
            if (time > worst_time) worst_time = time, worst_time_case = which;
            if (heap > worst_heap) worst_heap = heap, worst_heap_case = which;
        }
    }
    if (quick) return 0;
    std::printf(
        "hostile files at %d entries: time at most %.2f of a clean file's (%s), goal <= "
        "%.0f: %s\n",
        entries, worst_time, worst_time_case.c_str(), kGoal,
        worst_time <= kGoal ? "met" : "MISSED");
    std::printf(
        "hostile files at %d entries: heap at most %.2f of a clean file's (%s), goal <= "
        "%.0f: %s\n",
        entries, worst_heap, worst_heap_case.c_str(), kGoal,
        worst_heap <= kGoal ? "met" : "MISSED");
    return 0;
}

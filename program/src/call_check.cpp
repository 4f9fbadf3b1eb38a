#include "call_check.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "board_vocabulary.h"
#include "ddspulse/board.h"
#include "ddspulse/program/check.h"
#include "word_layout.h"

namespace ddspulse::program {
namespace {

namespace layout = ddspulse::layout;

// An instruction's fields, with their keys in a program file beside the board library's
// arguments, in the order board_load_instruction takes them.
const auto& kFields = vocabulary::kInstructionFields;
constexpr std::size_t kFieldCount = sizeof kFields / sizeof kFields[0];

constexpr std::string_view kPortBasePlace = "board.port_base";
constexpr std::string_view kClockPlace = "board.clock_mhz";

bool starts_with(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

// The board's own settings keep their argument names whatever call they come up in.
bool renamed_board_setting(Problem& problem) {
    if (problem.where == kPortBasePlace) {
        problem.where = "port_base";
    } else if (problem.where == kClockPlace) {
        problem.where = "clock_mhz";
    } else {
        return false;
    }
    return true;
}

// A program of nothing but a board with this clock, at the program's own default port base.
Program board_program(double clock_mhz) {
    Program program;
    program.clock_mhz = Located<double>{clock_mhz, 0};
    return program;
}

std::size_t argument_index(const std::string& argument) {
    for (std::size_t k = 0; k < kFieldCount; ++k) {
        if (argument == kFields[k]->argument) return k;
    }
    return kFieldCount;  // the instruction as a whole comes last
}

// "instructions[0].flags[2]" -> "flags"; "instructions[0]" -> "".
std::string instruction_argument(const std::string& where) {
    constexpr std::string_view kPrefix = "instructions[0].";
    if (!starts_with(where, kPrefix)) return "";
    std::string_view field = std::string_view(where).substr(kPrefix.size());
    for (const vocabulary::InstructionField* named : kFields) {
        std::string_view key = named->key;
        if (starts_with(field, key) && (field.size() == key.size() || field[key.size()] == '[')) {
            return named->argument;
        }
    }
    return "";
}

// A clock that looks like Hz is warned of where it is set, not again with every load.
void drop_clock_warnings(Problems& problems) {
    auto& list = problems.warnings;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const Problem& p) { return p.where == kClockPlace; }),
               list.end());
}

// A call's program is a bank or one instruction, far fewer entries than the check goes through
// between its looks for a stop request: a request made for a load never cuts it short.
Problems problems_of(const Program& program) {
    return check_program(program).problems;
}

}  // namespace

Problems check_board_call(long long port_base, double clock_mhz) {
    Program program = board_program(clock_mhz);
    program.port_base = NumberOrName::of_number(port_base);
    Problems problems = problems_of(program);
    for (auto* list : {&problems.errors, &problems.warnings}) {
        for (Problem& p : *list) renamed_board_setting(p);
    }
    return problems;
}

Problems check_register_call(double clock_mhz, int target, long long index, double value) {
    Program program = board_program(clock_mhz);
    RegisterBank& bank = target == TARGET_FREQUENCY ? program.frequency
                         : target == TARGET_PHASE_A ? program.phase_a
                                                    : program.phase_b;
    // One past the bank's last register is already refused as such: the bank stays small.
    auto last = std::clamp<long long>(index, 0, layout::kRegistersPerBank);
    bank.given = true;
    bank.registers.resize(static_cast<std::size_t>(last) + 1);
    bank.registers.back().value = value;
    const char* argument = target == TARGET_FREQUENCY ? "mhz" : "degrees";
    Problems problems = problems_of(program);
    drop_clock_warnings(problems);
    for (auto* list : {&problems.errors, &problems.warnings}) {
        for (Problem& p : *list) {
            if (!renamed_board_setting(p)) p.where = argument;
        }
    }
    return problems;
}

Problems check_instruction_call(double clock_mhz, const InstructionArguments& a) {
    Program program = board_program(clock_mhz);
    program.instructions_given = true;
    Instruction& ins = program.instructions.emplace_back();
    ins.frequency_register = NumberOrName::of_number(a.freq_reg);
    ins.phase_a_register = NumberOrName::of_number(a.phase_a_reg);
    ins.phase_b_register = NumberOrName::of_number(a.phase_b_reg);
    ins.flags.number = NumberOrName::of_number(a.flags);
    ins.opcode = NumberOrName::of_number(a.opcode);
    ins.operand = NumberOrName::of_number(a.data);
    ins.length_ns = Located<double>{a.length_ns, 0};
    // A program's channel is true or false; the library's is a number that must be 1 or 0.
    Problems channels;
    auto channel = [&channels](long long enable, const char* argument) {
        if (enable == 0 || enable == 1) return Located<bool>{enable == 1, 0};
        channels.errors.push_back(
            {0, argument, std::to_string(enable), "a channel is 1 (on) or 0 (off)"});
        return Located<bool>{true, 0};
    };
    ins.channel_a = channel(a.enable_a, "enable_a");
    ins.channel_b = channel(a.enable_b, "enable_b");
    Problems problems = problems_of(program);
    drop_clock_warnings(problems);
    for (auto* list : {&problems.errors, &problems.warnings}) {
        for (Problem& p : *list) {
            if (!renamed_board_setting(p)) p.where = instruction_argument(p.where);
        }
    }
    problems.errors.insert(problems.errors.end(), channels.errors.begin(), channels.errors.end());
    std::stable_sort(problems.errors.begin(), problems.errors.end(),
                     [](const Problem& x, const Problem& y) {
                         return argument_index(x.where) < argument_index(y.where);
                     });
    return problems;
}

}  // namespace ddspulse::program

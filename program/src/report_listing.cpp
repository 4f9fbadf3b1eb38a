#include <algorithm>

#include "ddspulse/board.h"
#include "ddspulse/program/report.h"
#include "value_text.h"

namespace ddspulse::program {
namespace {

using Row = std::vector<std::string>;

// A column is padded to at most this width: one long name must not pad every row to it.
constexpr std::size_t kWidestColumn = 40;

// Rows under a heading row, each column as wide as its widest cell up to kWidestColumn, a
// longer cell standing out; text columns (named in `left`) are aligned left, numbers right.
void print_rows(std::ostream& out, const std::vector<Row>& rows, const std::vector<bool>& left) {
    std::vector<std::size_t> width(left.size(), 0);
    for (const Row& row : rows) {
        for (std::size_t k = 0; k < row.size(); ++k) {
            width[k] = std::max(width[k], std::min(row[k].size(), kWidestColumn));
        }
    }
    for (const Row& row : rows) {
        std::string line;
        for (std::size_t k = 0; k < row.size(); ++k) {
            std::string pad(width[k] - std::min(width[k], row[k].size()), ' ');
            line += "  " + (left[k] ? row[k] + pad : pad + row[k]);
        }
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << '\n';
    }
}

const char* bank_title(int target) {
    switch (target) {
        case TARGET_FREQUENCY:
            return "Frequency registers";
        case TARGET_PHASE_A:
            return "Phase bank A";
        default:
            return "Phase bank B";
    }
}

void print_bank(std::ostream& out, const PlannedBank& bank) {
    const char* unit = bank.target == TARGET_FREQUENCY ? " MHz" : " degrees";
    out << '\n' << bank_title(bank.target) << ": " << bank.registers.size() << '\n';
    std::vector<Row> rows = {{"reg", "name", "requested", "word", "realised"}};
    for (const PlannedRegister& r : bank.registers) {
        rows.push_back({std::to_string(r.number), r.name, shortest(r.requested) + unit,
                        hex_text(r.word, 8), decimal(r.realised) + unit});
    }
    print_rows(out, rows, {false, true, false, false, false});
}

std::string on_off(int enable) {
    return enable ? "on" : "off";
}

// A register the file does not load is marked: the board uses what it held before.
std::string select_cell(int reg, bool kept) {
    return std::to_string(reg) + (kept ? " kept" : "");
}

bool any_kept(const Plan& plan) {
    return std::any_of(plan.instructions.begin(), plan.instructions.end(), [](const auto& ins) {
        return ins.frequency_kept || ins.phase_a_kept || ins.phase_b_kept;
    });
}

void print_instructions(std::ostream& out, const Plan& plan) {
    out << "\nInstructions: " << plan.instructions.size() << '\n';
    std::vector<Row> rows = {{"no", "label", "freq", "phase A", "phase B", "chan A", "chan B",
                              "flags", "opcode", "operand", "count", "duration", "start"}};
    for (const PlannedInstruction& ins : plan.instructions) {
        const InstructionCall& c = ins.call;
        rows.push_back(
            {std::to_string(ins.number), ins.label, select_cell(c.freq_reg, ins.frequency_kept),
             select_cell(c.phase_a_reg, ins.phase_a_kept),
             select_cell(c.phase_b_reg, ins.phase_b_kept), on_off(c.enable_a), on_off(c.enable_b),
             hex_text(static_cast<unsigned>(c.flags), 3), std::to_string(c.opcode),
             std::to_string(c.data), std::to_string(ins.length_word),
             decimal(ins.duration_ns) + " ns", decimal(ins.start_ns) + " ns"});
    }
    print_rows(
        out, rows,
        {false, true, false, false, false, true, true, false, false, false, false, false, false});
    out << "  total " << decimal(plan.total_ns) << " ns in program order\n";
    if (any_kept(plan)) {
        out << "  kept: a register this program does not load; the board uses what it held\n";
    }
}

}  // namespace

void write_plan_listing(std::ostream& out, const Plan& plan, const std::string& source_name,
                        bool run) {
    out << "Program " << source_name << ": board at "
        << hex_text(static_cast<unsigned>(plan.port_base), 4) << ", clock "
        << shortest(plan.clock_mhz) << " MHz\n";
    for (const PlannedBank& bank : plan.banks) print_bank(out, bank);
    if (plan.instructions_given) print_instructions(out, plan);
    out << "\nBus writes: " << plan.writes(run) << (run ? ", the run sequence included" : "")
        << '\n';
}

}  // namespace ddspulse::program

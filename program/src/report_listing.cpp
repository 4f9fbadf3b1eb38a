#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "ddspulse/board.h"
#include "ddspulse/program/report.h"
#include "value_text.h"

namespace ddspulse::program {
namespace {

// A column is padded to at most this width: one long name must not pad every row to it.
constexpr std::size_t kWidestColumn = 40;

std::size_t capped(std::size_t width) {
    return std::min(width, kWidestColumn);
}

std::string padded(const std::string& text, std::size_t width, bool left) {
    std::string pad(width - std::min(width, text.size()), ' ');
    return left ? text + pad : pad + text;
}

// Rows under a heading row, each column as wide as its widest cell up to kWidestColumn, a
// longer cell standing out; text columns (named in `left`) are aligned left, numbers right.
// The cells are kept end to end in one text, so that 10^5 rows cost no more than their text.
class Rows {
  public:
    explicit Rows(const std::vector<bool>& left)
        : left_(left.begin(), left.end()), width_(left_.size(), 0) {}

    // Room for `rows` rows of about `row_bytes` of cells each, made once.
    void reserve(std::size_t rows, std::size_t row_bytes) {
        text_.reserve(rows * row_bytes);
        ends_.reserve(rows * left_.size());
    }

    void add(std::initializer_list<std::string_view> row) {
        std::size_t column = 0;
        for (std::string_view cell : row) {
            text_ += cell;
            ends_.push_back(text_.size());
            width_[column] = std::max(width_[column], capped(cell.size()));
            ++column;
        }
    }

    // The lines are made in place and go out in blocks: a listing may have 10^5 of them.
    void print(std::ostream& out) const {
        constexpr std::size_t kBlockBytes = 1 << 16;
        std::string block;
        std::size_t start = 0;
        for (std::size_t cell = 0; cell < ends_.size(); cell += left_.size()) {
            std::size_t line_start = block.size();
            std::size_t length = 0;
            for (std::size_t k = 0, end = start; k < left_.size(); ++k) {
                length += 2 + std::max(width_[k], ends_[cell + k] - end);
                end = ends_[cell + k];
            }
            block.resize(line_start + length, ' ');
            char* at = &block[line_start];
            for (std::size_t k = 0; k < left_.size(); ++k) {
                std::size_t size = ends_[cell + k] - start;
                std::size_t pad = width_[k] - std::min(width_[k], size);
                at += 2 + (left_[k] ? 0 : pad);
                text_.copy(at, size, start);
                at += size + (left_[k] ? pad : 0);
                start = ends_[cell + k];
            }
            std::size_t kept = block.find_last_not_of(' ');
            block.resize(kept == std::string::npos || kept < line_start ? line_start : kept + 1);
            block += '\n';
            if (block.size() >= kBlockBytes) {
                out << block;
                block.clear();
            }
        }
        out << block;
    }

  private:
    std::vector<char> left_;  // not vector<bool>: read for every cell of every line
    std::vector<std::size_t> width_;
    std::string text_;
    std::vector<std::size_t> ends_;  // where each cell ends in text_, row after row
};

// A number and what the file names it, cut as messages cut names, or a mark such as "kept"
// where it has no name.
struct Named {
    std::string number;
    std::string name;
    bool mark = false;  // `name` is a mark, not the file's
};

// A column of numbers that the file may name, measured over all its cells before any is made.
// Without a name in it, each cell is its number and mark, aligned right; with one, the numbers
// are aligned right among themselves and the names left after them, the heading over both, so
// that names line up under names.
class NamedColumn {
  public:
    void measure(const Named& cell) {
        number_width_ = std::max(number_width_, cell.number.size());
        name_width_ = std::max(name_width_, capped(cell.name.size()));
        named_ = named_ || (!cell.mark && !cell.name.empty());
    }
    bool left() const { return named_; }
    std::string cell(const Named& c) const {
        if (!named_) return c.name.empty() ? c.number : c.number + " " + c.name;
        return padded(c.number, number_width_, false) + " " + padded(c.name, name_width_, true);
    }

  private:
    std::size_t number_width_ = 0;
    std::size_t name_width_ = 0;
    bool named_ = false;
};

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
    Rows rows({false, true, false, false, false});
    rows.add({"reg", "name", "requested", "word", "realised"});
    for (const PlannedRegister& r : bank.registers) {
        rows.add({std::to_string(r.number), r.name, shortest(r.requested) + unit,
                  hex_text(r.word, 8), decimal(r.realised) + unit});
    }
    rows.print(out);
}

std::string_view on_off(int enable) {
    return enable ? "on" : "off";
}

// The set flag bits as a file's flags list gives them, when the file names one of them:
// "trigger,3,camera".
std::string flag_list(const Plan& plan, int flags) {
    if (!plan.names_flags()) return {};
    std::string list;
    bool named = false;
    for (const NamedBit& b : plan.set_flag_bits(flags)) {
        named = named || !b.name->empty();
        if (!list.empty()) list += ',';
        list += b.name->empty() ? std::to_string(b.bit) : short_name(*b.name);
    }
    return named ? list : std::string();
}

bool any_kept(const Plan& plan) {
    return std::any_of(plan.instructions.begin(), plan.instructions.end(), [](const auto& ins) {
        return ins.frequency_kept || ins.phase_a_kept || ins.phase_b_kept;
    });
}

// A register the file does not load is marked: the board uses what it held before.
Named select_cell(const Plan& plan, int target, int reg, bool kept, bool names) {
    if (kept) return {std::to_string(reg), "kept", true};
    return {std::to_string(reg), names ? short_name(plan.register_name(target, reg)) : ""};
}

// The columns of an instruction's numbers that the file may name, in the order listed.
struct NamedCells {
    NamedCells() = default;
    NamedCells(const Plan& plan, const PlannedInstruction& ins) { fill(plan, ins, true); }
    // The cells of another instruction, in the room of these; without `names` (the file gives
    // none that a cell could show), no name is looked up.
    void fill(const Plan& plan, const PlannedInstruction& ins, bool names) {
        const InstructionCall& c = ins.call;
        cells[0] = select_cell(plan, TARGET_FREQUENCY, c.freq_reg, ins.frequency_kept, names);
        cells[1] = select_cell(plan, TARGET_PHASE_A, c.phase_a_reg, ins.phase_a_kept, names);
        cells[2] = select_cell(plan, TARGET_PHASE_B, c.phase_b_reg, ins.phase_b_kept, names);
        cells[3] = {hex_text(static_cast<unsigned>(c.flags), 3),
                    names ? flag_list(plan, c.flags) : ""};
        cells[4] = {std::to_string(c.opcode), names ? short_name(plan.opcode_name(c.opcode)) : ""};
        cells[5] = {std::to_string(c.data), names ? short_name(plan.operand_label(ins)) : ""};
    }
    static constexpr std::size_t kCount = 6;
    Named cells[kCount];
};

// Whether some cell of the named columns can hold one of the file's names: only then must the
// columns be measured before any row is made.
bool any_name_shown(const Plan& plan) {
    return plan.names_registers(TARGET_FREQUENCY) || plan.names_registers(TARGET_PHASE_A) ||
           plan.names_registers(TARGET_PHASE_B) || plan.names_flags() || plan.names_opcodes() ||
           std::any_of(plan.instructions.begin(), plan.instructions.end(),
                       [](const PlannedInstruction& ins) { return ins.operand_is_label; });
}

// The cells of an instruction's row without names, about: "12", "3", "0x3ff", "1234 ns", ...
constexpr std::size_t kUsualRowBytes = 64;

void print_instructions(std::ostream& out, const Plan& plan) {
    out << "\nInstructions: " << plan.instructions.size() << '\n';
    NamedColumn columns[NamedCells::kCount];
    const bool names = any_name_shown(plan);
    if (names) {
        for (const PlannedInstruction& ins : plan.instructions) {
            NamedCells named(plan, ins);
            for (std::size_t k = 0; k < NamedCells::kCount; ++k) columns[k].measure(named.cells[k]);
        }
    }
    Rows rows({false, true, columns[0].left(), columns[1].left(), columns[2].left(), true, true,
               columns[3].left(), columns[4].left(), columns[5].left(), false, false, false});
    rows.reserve(plan.instructions.size() + 1, kUsualRowBytes);
    rows.add({"no", "label", "freq", "phase A", "phase B", "chan A", "chan B", "flags", "opcode",
              "operand", "count", "duration", "start"});
    // Each row's cells are made in the room of the row before.
    std::string cell[NamedCells::kCount];
    std::string duration;
    std::string start;
    NamedCells named;
    for (const PlannedInstruction& ins : plan.instructions) {
        named.fill(plan, ins, names);
        for (std::size_t k = 0; k < NamedCells::kCount; ++k) {
            cell[k] = columns[k].cell(named.cells[k]);
        }
        duration = decimal(ins.duration_ns);
        duration += " ns";
        start = decimal(ins.start_ns);
        start += " ns";
        rows.add({std::to_string(ins.number), ins.label, cell[0], cell[1], cell[2],
                  on_off(ins.call.enable_a), on_off(ins.call.enable_b), cell[3], cell[4], cell[5],
                  std::to_string(ins.length_word), duration, start});
    }
    rows.print(out);
    out << "  total " << decimal(plan.total_ns) << " ns in program order\n";
    if (any_kept(plan)) {
        out << "  kept: a register this program does not load; the board uses what it held\n";
    }
    for (const std::string& note : rounded_length_notes(plan)) out << "  " << note << '\n';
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

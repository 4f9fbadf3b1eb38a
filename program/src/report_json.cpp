#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "ddspulse/board.h"
#include "ddspulse/program/report.h"
#include "file_keys.h"
#include "value_text.h"

namespace ddspulse::program {
namespace {

Json problem_list(const std::vector<Problem>& list, const std::string& source_name, bool warning) {
    Json out = Json::array();
    for (const Problem& p : list) {
        out.push_back({{"line", p.line > 0 ? Json(p.line) : Json()},
                       {"where", p.where},
                       {"message", problem_message(p, source_name, warning)}});
    }
    return out;
}

Json name_or_null(const std::string& name) {
    return name.empty() ? Json() : Json(name);
}

// A name repeated beside a number, cut as messages cut it: a long name that 10^5 instructions
// select by number must not be written 10^5 times whole.
Json shown_name_or_null(const std::string& name) {
    return name.empty() ? Json() : Json(short_name(name));
}

Json bank_json(const PlannedBank& bank) {
    bool frequency = bank.target == TARGET_FREQUENCY;
    const char* unit = frequency ? "mhz" : "degrees";
    std::string requested = std::string("requested_") + unit;
    Json out = Json::array();
    for (const PlannedRegister& r : bank.registers) {
        out.push_back({{"register", r.number},
                       {"name", name_or_null(r.name)},
                       {requested, r.requested},
                       {"word", r.word},
                       {"word_hex", hex_text(r.word, 8)},
                       {unit, r.realised}});
    }
    return out;
}

// The selects of registers the file does not load, by their keys.
Json kept_registers(const PlannedInstruction& ins) {
    Json kept = Json::array();
    if (ins.frequency_kept) kept.push_back(keys::kFrequencyRegister);
    if (ins.phase_a_kept) kept.push_back(keys::kPhaseARegister);
    if (ins.phase_b_kept) kept.push_back(keys::kPhaseBRegister);
    return kept;
}

// The set flag bits as a file's flags list gives them: by name where the file names the bit.
Json flag_bits(const Plan& plan, int flags) {
    Json bits = Json::array();
    for (const NamedBit& b : plan.set_flag_bits(flags)) {
        bits.push_back(b.name->empty() ? Json(b.bit) : Json(short_name(*b.name)));
    }
    return bits;
}

// Which of the name keys an instruction has: each one the file gives any name for, so that
// every instruction of a report has the same keys, and a file without names the same as before.
struct NameKeys {
    explicit NameKeys(const Plan& plan)
        : frequency(plan.names_registers(TARGET_FREQUENCY)),
          phase_a(plan.names_registers(TARGET_PHASE_A)),
          phase_b(plan.names_registers(TARGET_PHASE_B)),
          flags(plan.names_flags()),
          opcode(plan.names_opcodes()),
          operand(plan.operands_by_label) {}
    bool frequency, phase_a, phase_b, flags, opcode, operand;
};

// An instruction's fields in the order reports list them, each given to `out.field(key,
// value)`: the one list behind both its tree and its text. Each name follows the number it
// stands for.
template <class Fields>
void instruction_fields(const Plan& plan, const PlannedInstruction& ins, Fields& out) {
    const InstructionCall& c = ins.call;
    const NameKeys names(plan);
    out.field("number", ins.number);
    out.field("label", name_or_null(ins.label));
    out.field(keys::kFrequencyRegister, c.freq_reg);
    if (names.frequency) {
        out.field("frequency_register_name",
                  shown_name_or_null(plan.register_name(TARGET_FREQUENCY, c.freq_reg)));
    }
    out.field(keys::kPhaseARegister, c.phase_a_reg);
    if (names.phase_a) {
        out.field("phase_a_register_name",
                  shown_name_or_null(plan.register_name(TARGET_PHASE_A, c.phase_a_reg)));
    }
    out.field(keys::kPhaseBRegister, c.phase_b_reg);
    if (names.phase_b) {
        out.field("phase_b_register_name",
                  shown_name_or_null(plan.register_name(TARGET_PHASE_B, c.phase_b_reg)));
    }
    out.field("kept_registers", kept_registers(ins));
    out.field(keys::kChannelA, c.enable_a == 1);
    out.field(keys::kChannelB, c.enable_b == 1);
    out.field(keys::kFlags, c.flags);
    out.field("flags_hex", hex_text(static_cast<unsigned>(c.flags), 3));
    if (names.flags) out.field("flag_bits", flag_bits(plan, c.flags));
    out.field(keys::kOpcode, c.opcode);
    if (names.opcode) out.field("opcode_name", shown_name_or_null(plan.opcode_name(c.opcode)));
    out.field("operand_given", c.data);
    if (names.operand) out.field("operand_label", shown_name_or_null(plan.operand_label(ins)));
    out.field("operand_stored", ins.stored_operand);
    out.field(keys::kLengthNs, c.length_ns);
    out.field("control_word_hex", hex_text(ins.control_word, 6));
    out.field("opcode_word_hex", hex_text(ins.opcode_word, 6));
    out.field("length_word_hex", hex_text(ins.length_word, 8));
    out.field("count", ins.count);
    out.field("length_count", ins.length_word);
    out.field("duration_ns", ins.duration_ns);
    // Only in a plan where some length rounds, so that every instruction has the same keys and
    // a plan without rounding the same as before.
    if (plan.rounded_lengths > 0) out.field("length_rounded", ins.length_rounded);
    out.field("start_ns", ins.start_ns);
}

struct TreeFields {
    template <class Value>
    void field(const char* key, const Value& value) {
        tree[key] = value;
    }
    Json tree = Json::object();
};

// Writes what json_text writes for the same fields, without building them as a tree.
class TextFields {
  public:
    explicit TextFields(std::string& out) : out_(out) {}
    ~TextFields() { out_ += first_ ? "{}" : "}"; }
    TextFields(const TextFields&) = delete;
    TextFields& operator=(const TextFields&) = delete;

    void field(const char* key, int value) { named(key) += std::to_string(value); }
    void field(const char* key, std::uint32_t value) { named(key) += std::to_string(value); }
    void field(const char* key, bool value) { named(key) += value ? "true" : "false"; }
    void field(const char* key, double value) {
        named(key);
        if (!std::isfinite(value)) {
            out_ += "null";
            return;
        }
        std::array<char, 64> digits{};
        char* end = nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), value);
        out_.append(digits.data(), end);
    }
    void field(const char* key, const std::string& text) {
        named(key);
        if (std::all_of(text.begin(), text.end(), printed_as_is)) {
            out_ += '"';
            out_ += text;
            out_ += '"';
        } else {
            out_ += json_text(Json(text));
        }
    }
    void field(const char* key, const Json& value) {
        named(key);
        if (value.is_null()) {
            out_ += "null";
        } else if (value.is_array() && value.empty()) {
            out_ += "[]";
        } else {
            out_ += json_text(value);
        }
    }

  private:
    static bool printed_as_is(char c) { return c >= ' ' && c <= '~' && c != '"' && c != '\\'; }

    std::string& named(const char* key) {
        out_ += first_ ? '{' : ',';
        first_ = false;
        out_ += '"';
        out_ += key;
        out_ += "\":";
        return out_;
    }

    std::string& out_;
    bool first_ = true;
};

}  // namespace

Json instruction_json(const Plan& plan, const PlannedInstruction& ins) {
    TreeFields fields;
    instruction_fields(plan, ins, fields);
    return std::move(fields.tree);
}

void append_instruction_text(std::string& out, const Plan& plan, const PlannedInstruction& ins) {
    TextFields fields(out);
    instruction_fields(plan, ins, fields);
}

std::string json_text(const Json& report, int indent) {
    return report.dump(indent, ' ', false, Json::error_handler_t::replace);
}

Json problems_json(const Problems& problems, const std::string& source_name) {
    return {{"ok", problems.errors.empty()},
            {"problems", problem_list(problems.errors, source_name, false)},
            {"warnings", problem_list(problems.warnings, source_name, true)}};
}

Json plan_json(const Plan& plan, bool run, bool with_instructions) {
    Json out = {{"port_base", plan.port_base},        {"clock_mhz", plan.clock_mhz},
                {keys::kFrequencyRegisters, nullptr}, {keys::kPhaseBankA, nullptr},
                {keys::kPhaseBankB, nullptr},         {keys::kInstructions, nullptr}};
    for (const PlannedBank& bank : plan.banks) out[bank.key] = bank_json(bank);
    if (plan.instructions_given && with_instructions) {
        Json list = Json::array();
        for (const PlannedInstruction& ins : plan.instructions) {
            list.push_back(instruction_json(plan, ins));
        }
        out[keys::kInstructions] = std::move(list);
    }
    out["total_ns"] = plan.total_ns;
    if (plan.rounded_lengths > 0) out["rounded_lengths"] = plan.rounded_lengths;
    out["writes"] = plan.writes(run);
    out["run"] = run;
    return out;
}

Json dry_run_json(const Checked& checked, const std::string& source_name, bool run) {
    Json out = problems_json(checked.problems, source_name);
    out["board"] = checked.plan ? plan_json(*checked.plan, run, true) : Json();
    return out;
}

}  // namespace ddspulse::program

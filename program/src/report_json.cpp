#include "ddspulse/board.h"
#include "ddspulse/program/report.h"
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
    Json keys = Json::array();
    if (ins.frequency_kept) keys.push_back("frequency_register");
    if (ins.phase_a_kept) keys.push_back("phase_a_register");
    if (ins.phase_b_kept) keys.push_back("phase_b_register");
    return keys;
}

Json instruction_json(const PlannedInstruction& ins) {
    const InstructionCall& c = ins.call;
    return {{"number", ins.number},
            {"label", name_or_null(ins.label)},
            {"frequency_register", c.freq_reg},
            {"phase_a_register", c.phase_a_reg},
            {"phase_b_register", c.phase_b_reg},
            {"kept_registers", kept_registers(ins)},
            {"channel_a", c.enable_a == 1},
            {"channel_b", c.enable_b == 1},
            {"flags", c.flags},
            {"flags_hex", hex_text(static_cast<unsigned>(c.flags), 3)},
            {"opcode", c.opcode},
            {"operand_given", c.data},
            {"operand_stored", ins.stored_operand},
            {"length_ns", c.length_ns},
            {"control_word_hex", hex_text(ins.control_word, 6)},
            {"opcode_word_hex", hex_text(ins.opcode_word, 6)},
            {"length_word_hex", hex_text(ins.length_word, 8)},
            {"count", ins.count},
            {"length_count", ins.length_word},
            {"duration_ns", ins.duration_ns},
            {"start_ns", ins.start_ns}};
}

}  // namespace

std::string json_text(const Json& report, int indent) {
    return report.dump(indent, ' ', false, Json::error_handler_t::replace);
}

Json problems_json(const Problems& problems, const std::string& source_name) {
    return {{"ok", problems.errors.empty()},
            {"problems", problem_list(problems.errors, source_name, false)},
            {"warnings", problem_list(problems.warnings, source_name, true)}};
}

Json plan_json(const Plan& plan, bool run) {
    Json out = {{"port_base", plan.port_base},    {"clock_mhz", plan.clock_mhz},
                {"frequency_registers", nullptr}, {"phase_bank_a", nullptr},
                {"phase_bank_b", nullptr},        {"instructions", nullptr}};
    for (const PlannedBank& bank : plan.banks) out[bank.key] = bank_json(bank);
    if (plan.instructions_given) {
        Json list = Json::array();
        for (const PlannedInstruction& ins : plan.instructions) {
            list.push_back(instruction_json(ins));
        }
        out["instructions"] = std::move(list);
    }
    out["total_ns"] = plan.total_ns;
    out["writes"] = plan.writes(run);
    out["run"] = run;
    return out;
}

Json dry_run_json(const Checked& checked, const std::string& source_name, bool run) {
    Json out = problems_json(checked.problems, source_name);
    out["board"] = checked.plan ? plan_json(*checked.plan, run) : Json();
    return out;
}

}  // namespace ddspulse::program

/*
 * Builds the JSON receipt of a load: the problems found, the plan, the steps and writes carried
 * out, and what failed or interrupted them. receipt_tree assembles all of it, and also works
 * without a plan or an outcome. Where instructions are wanted as text, the tree is made with null
 * in their place; receipt_text splits it at that key and writes them between the halves, while
 * indented_receipt_text replaces the null in text already laid out. add_driver_steps works on a
 * finished tree and puts the driver's own steps around those of the load.
 */
#include "ddspulse/program/receipt.h"
#include "file_keys.h"

namespace ddspulse::program {
namespace {

Json failure_json(const std::optional<LoadFailure>& failure) {
    if (!failure) return nullptr;
    Json out = {{"memory", failure->memory},
                {"entry", failure->entry ? Json(*failure->entry) : Json()},
                {"operation", failure->operation},
                {"write", failure->write},
                {"last_write", failure->last_write},
                {"result", failure->result}};
    if (!failure->detail.empty()) out["detail"] = failure->detail;
    return out;
}

Json interrupted_json(const std::optional<LoadInterruption>& stop) {
    if (!stop) return nullptr;
    Json out = {{"signal", stop->signal},
                {"after_write", stop->after_write},
                {"memory", stop->memory.empty() ? Json() : Json(stop->memory)},
                {"entry", stop->entry ? Json(*stop->entry) : Json()},
                {"operation", stop->operation}};
    // The count may be too high by the uncertainty: 120 with an uncertainty of 20 gives 100 as the
    // lower bound. An exact count gets no such key.
    if (stop->after_write_uncertainty > 0) {
        out["after_write_at_least"] = stop->after_write - stop->after_write_uncertainty;
    }
    return out;
}

}  // namespace

Json step_json(const LoadStep& step) {
    Json out = {{"step", step.step}};
    // Left out when empty, where interrupted_json writes null instead.
    if (!step.memory.empty()) out["memory"] = step.memory;
    out["attempt"] = step.attempt;
    out["result"] = step.result;
    out["first_write"] = step.first_write;
    if (step.first_write_uncertainty > 0) {
        out["first_write_at_least"] = step.first_write - step.first_write_uncertainty;
    }
    out["writes"] = step.writes;
    if (step.interrupted) out["interrupted"] = true;
    return out;
}

namespace {

Json receipt_tree(const Checked& checked, const LoadOutcome* outcome, const LoadOptions& options,
                  const std::string& source_name, const ProgramDigest& digest,
                  bool with_instructions) {
    Json out = problems_json(checked.problems, source_name);
    // Replaces the "ok" of problems_json, which says only that the check found no errors. Here a
    // load must also have been planned, carried out and have succeeded, so a receipt without an
    // outcome is not ok.
    out["ok"] = checked.plan && outcome && outcome->ok;
    out["source"] = source_name;
    out["sha256"] = digest.sha256;
    out["retries"] = options.retries;
    if (checked.plan) {
        Json board = plan_json(*checked.plan, options.run, with_instructions);
        for (auto& item : board.items()) {
            // The plan's "writes" is renamed because the receipt uses that key below for the
            // writes actually made, which would overwrite it.
            out[item.key() == "writes" ? "planned_writes" : item.key()] = std::move(item.value());
        }
    }
    out["writes"] = outcome ? outcome->writes : 0;
    // Equals "writes" when the count is exact, and is written either way, unlike the lower bounds
    // of single steps.
    out["writes_at_least"] = outcome ? outcome->writes - outcome->writes_uncertainty : 0;
    Json steps = Json::array();
    if (outcome) {
        for (const LoadStep& step : outcome->steps) steps.push_back(step_json(step));
    }
    out["steps"] = std::move(steps);
    out["failure"] = outcome ? failure_json(outcome->failure) : Json();
    out["interrupted"] = outcome ? interrupted_json(outcome->interrupted) : Json();
    return out;
}

// The object's text without its closing brace (`head`) or its opening one.
std::string without_brace(const Json& object, bool head) {
    std::string text = json_text(object);
    // {"a":1} gives {"a":1 as head and "a":1} as tail, so that more keys can be put between two
    // such texts.
    return head ? text.substr(0, text.size() - 1) : text.substr(1);
}

}  // namespace

Json receipt_json(const Checked& checked, const LoadOutcome* outcome, const LoadOptions& options,
                  const std::string& source_name, const ProgramDigest& digest,
                  bool with_instructions) {
    return receipt_tree(checked, outcome, options, source_name, digest, with_instructions);
}

Json receipt_json(const Checked& checked, const LoadOutcome* outcome, const LoadOptions& options,
                  const std::string& source_name, std::string_view bytes) {
    return receipt_json(checked, outcome, options, source_name, ProgramDigest{sha256_hex(bytes)});
}

// The instructions, most of a large receipt, are written one by one into the text, never held
// as one tree: building, writing and freeing that tree took seconds at 10^5 instructions.
std::string receipt_text(const Checked& checked, const LoadOutcome* outcome,
                         const LoadOptions& options, const std::string& source_name,
                         const ProgramDigest& digest, bool with_instructions) {
    // True only when there is a list to write separately. The tree then holds null under the
    // instructions key, which the loop below drops.
    bool apart = with_instructions && checked.plan && checked.plan->instructions_given;
    Json receipt =
        receipt_tree(checked, outcome, options, source_name, digest, with_instructions && !apart);
    if (!apart) return json_text(receipt);
    Json head = Json::object(), tail = Json::object();
    bool before = true;
    for (auto& item : receipt.items()) {
        if (item.key() == keys::kInstructions) {
            before = false;
            continue;
        }
        (before ? head : tail)[item.key()] = std::move(item.value());
    }
    // The commas on both sides need a key in each half: the plan gives clock_mhz before the
    // instructions and total_ns after them.
    std::string text = without_brace(head, true) + ",\"" + keys::kInstructions + "\":[";
    bool first = true;
    for (const PlannedInstruction& ins : checked.plan->instructions) {
        if (!first) text += ',';
        first = false;
        append_instruction_text(text, *checked.plan, ins);
    }
    return text + "]," + without_brace(tail, false);
}

std::string receipt_text(const Checked& checked, const LoadOutcome* outcome,
                         const LoadOptions& options, const std::string& source_name,
                         std::string_view bytes, bool with_instructions) {
    return receipt_text(checked, outcome, options, source_name, ProgramDigest{sha256_hex(bytes)},
                        with_instructions);
}

// The receipt's "instructions" is the only key at its top level written alone on its line
// with two spaces before it: a line break inside a string is written escaped, and every deeper
// key is indented further.
std::string indented_receipt_text(const Json& receipt, const Checked& checked) {
    std::string text = json_text(receipt, 2);
    // With no instruction load the null already in the text is the right value and stays.
    if (!checked.plan || !checked.plan->instructions_given) return text;
    const std::string held = std::string("\n  \"") + keys::kInstructions + "\": ";
    std::size_t at = text.find(held + "null");
    // A tree that already holds its instructions has no null here and is returned unchanged.
    if (at == std::string::npos) return text;
    std::size_t value = at + held.size();
    std::string out = text.substr(0, value);
    const std::vector<PlannedInstruction>& instructions = checked.plan->instructions;
    out += instructions.empty() ? "[]" : "[";
    bool first = true;
    for (const PlannedInstruction& ins : instructions) {
        out += first ? "\n    " : ",\n    ";
        first = false;
        // Each instruction one level deeper than as a text of its own: 4 spaces more a line.
        for (char c : json_text(instruction_json(*checked.plan, ins), 2)) {
            out += c;
            if (c == '\n') out += "    ";
        }
    }
    if (!instructions.empty()) out += "\n  ]";
    // Skips the 4 characters of null and takes over the rest of the receipt as it was.
    out.append(text, value + 4, std::string::npos);
    return out;
}

// Call it once for a receipt: a second call would put another open_driver in front. A status or
// close without a value adds no step.
void add_driver_steps(Json& receipt, int opened, std::optional<int> status,
                      std::optional<int> closed) {
    // A new array is built because open_driver goes first; the load's steps follow in their order,
    // then the status and the close.
    Json steps = Json::array({{{"step", "open_driver"}, {"result", opened}}});
    for (const auto& step : receipt["steps"]) steps.push_back(step);
    if (status) steps.push_back({{"step", "read_status"}, {"result", *status}});
    if (closed) steps.push_back({{"step", "close_driver"}, {"result", *closed}});
    receipt["steps"] = std::move(steps);
}

}  // namespace ddspulse::program

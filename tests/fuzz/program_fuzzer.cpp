// Fuzz target: arbitrary text read as a program file, in the format the first byte picks. The
// reader and the check must come back with problems or a plan, never worse; every problem must
// carry a place and a reason; and a program that passes must pass again after the writer has
// written it in either format, with the very same words. With the first byte's second bit the
// text also goes through the C interface, whole with its length, and must come back as a report
// that agrees with the check; with its third bit it is the options of a load of the demo
// program, which must be a report, never a crash. A TOML text that the reader lets through to
// the parser must be no deeper than the nesting limit allows, and is refused exactly when toml++
// refuses the whole text, with its line and message. A JSON text the fast reader reads is read
// as the exact reader reads it, whole and with its top list streamed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <toml++/toml.h>
#include <nlohmann/json.hpp>

#include "ddspulse/program.h"
#include "ddspulse/program/check.h"
#include "ddspulse/program/write.h"
#include "json_tree.h"
#include "recording_driver.h"
#include "word_checks.h"

namespace {

using namespace ddspulse::program;
using word_checks::require;

void require_same_words(const Plan& a, const Plan& b) {
    require(a.port_base == b.port_base && a.clock_mhz == b.clock_mhz, "board differs");
    require(a.banks.size() == b.banks.size(), "banks differ");
    for (std::size_t k = 0; k < a.banks.size(); ++k) {
        require(a.banks[k].registers.size() == b.banks[k].registers.size(), "bank size differs");
        for (std::size_t r = 0; r < a.banks[k].registers.size(); ++r) {
            require(a.banks[k].registers[r].word == b.banks[k].registers[r].word, "word differs");
        }
    }
    require(a.instructions.size() == b.instructions.size(), "instruction count differs");
    for (std::size_t k = 0; k < a.instructions.size(); ++k) {
        const PlannedInstruction& x = a.instructions[k];
        const PlannedInstruction& y = b.instructions[k];
        require(x.control_word == y.control_word && x.opcode_word == y.opcode_word &&
                    x.length_word == y.length_word,
                "instruction words differ");
    }
}

const char* const kDemo = R"(format = "ddspulse-program"
version = 1
frequency_registers = [6.25]
phase_bank_a = [0.0]
phase_bank_b = [0.0]
[board]
clock_mhz = 100.0
[[instructions]]
frequency_register = 0
phase_a_register = 0
phase_b_register = 0
channel_a = true
channel_b = false
flags = 0
opcode = 0
operand = 0
length_ns = 1000.0
)";

// The C interface's report of `text`: parsed, with its "ok" returned.
bool reported_ok(char* report) {
    require(report != nullptr, "the C interface returned no report");
    nlohmann::json parsed = nlohmann::json::parse(report, nullptr, false);
    ddspulse_program_free(report);
    require(parsed.is_object() && parsed["ok"].is_boolean(), "the report is not a report");
    return parsed["ok"].get<bool>();
}

void through_the_c_interface(std::string_view text, Format format, const Checked& checked) {
    const char* name = format == Format::json ? "json" : "toml";
    bool ok = reported_ok(ddspulse_program_check_n(text.data(), text.size(), name, "fuzz"));
    require(ok == checked.problems.errors.empty(), "the C interface and the check disagree");
}

// How deep toml++ nests what it reads of `text`, walked without recursion; 0 when it refuses
// the text.
int toml_depth(std::string_view text) {
    toml::table root;
    try {
        root = toml::parse(text);
    } catch (const toml::parse_error&) {
        return 0;
    }
    int deepest = 0;
    std::vector<std::pair<const toml::node*, int>> open{{&root, 0}};
    while (!open.empty()) {
        auto [node, depth] = open.back();
        open.pop_back();
        deepest = std::max(deepest, depth);
        if (const toml::table* table = node->as_table()) {
            for (const auto& member : *table) open.push_back({&member.second, depth + 1});
        } else if (const toml::array* array = node->as_array()) {
            for (const toml::node& item : *array) open.push_back({&item, depth + 1});
        }
    }
    return deepest;
}

// A TOML text the reader did not find too deep must not be: the parser nests it no deeper than
// the limit.
void nesting_found_before_parsing(std::string_view text, const ReadResult& read) {
    for (const Problem& p : read.problems.errors) {
        if (p.why.find("nested more than") != std::string::npos) return;
    }
    if (text.find('\0') != std::string_view::npos) return;  // refused before the scan
    require(toml_depth(text) <= kMostNesting, "a TOML text deeper than the limit was parsed");
}

// The reader parses a TOML program's instructions in pieces where it can: it must refuse what
// toml++ refuses of the whole text, with the same line and message, and nothing more.
void refused_as_the_whole_text_is(std::string_view text, const ReadResult& read) {
    if (text.find('\0') != std::string_view::npos) return;  // refused before the parse
    const Problem* refusal = nullptr;
    for (const Problem& p : read.problems.errors) {
        if (p.why.find("nested more than") != std::string::npos) return;
        if (p.where == "TOML" && !refusal) refusal = &p;
    }
    std::string_view mark = "\xEF\xBB\xBF";
    if (text.substr(0, mark.size()) == mark) text.remove_prefix(mark.size());
    try {
        toml::table whole = toml::parse(text);
        require(refusal == nullptr, "a TOML text that toml++ reads whole was refused");
    } catch (const toml::parse_error& error) {
        require(refusal != nullptr, "a TOML text that toml++ refuses whole was read");
        require(refusal->line == static_cast<int>(error.source().begin.line) &&
                    refusal->why == error.description(),
                "a TOML text refused with another line or message than toml++ gives the whole");
    }
}

bool same_tree(const Node& a, const Node& b) {
    if (a.kind != b.kind || a.line != b.line || a.whole != b.whole || a.boolean != b.boolean ||
        a.hex != b.hex || a.text != b.text || a.members.size() != b.members.size() ||
        a.items.size() != b.items.size()) {
        return false;
    }
    // Bit for bit: -0.0 is not 0.0 here.
    if (std::memcmp(&a.real, &b.real, sizeof a.real) != 0) return false;
    for (std::size_t k = 0; k < a.members.size(); ++k) {
        if (a.members[k].key != b.members[k].key ||
            !same_tree(a.members[k].value, b.members[k].value)) {
            return false;
        }
    }
    for (std::size_t k = 0; k < a.items.size(); ++k) {
        if (!same_tree(a.items[k], b.items[k])) return false;
    }
    return true;
}

// The items of the top object's list `key` in a tree read whole: the ones a stream is handed.
std::vector<Node> list_items(const Node& root, std::string_view key) {
    if (root.kind != Node::Kind::table || root.members.empty()) return {};
    // Only a list under the top object's key streams.
    for (const Member& m : root.members) {
        if (m.key == key && m.value.kind == Node::Kind::list) return m.value.items;
    }
    return {};
}

// Read with a stream, each item taking over the room the one before it left, the fast reader
// hands over the items of the list it would keep whole, and leaves the rest of the tree as is.
void fast_json_streams_as_whole(std::string_view text, const Document& whole) {
    for (const char* key : {"instructions", "a", ""}) {
        std::vector<Node> streamed;
        ItemStream stream{key, [&streamed](const Node& item, std::size_t index) {
                              if (index == 0) streamed.clear();
                              streamed.push_back(item);
                          }};
        std::optional<Document> read = read_json_fast(text, &stream);
        require(read.has_value(), "the fast JSON reader read a text whole but not streamed");
        std::vector<Node> kept = list_items(whole.root, key);
        bool same = streamed.size() == kept.size();
        for (std::size_t k = 0; same && k < kept.size(); ++k)
            same = same_tree(streamed[k], kept[k]);
        require(same, "the fast JSON reader streamed other items than the list read whole");
    }
}

void fast_json_as_exact(std::string_view text) {
    std::optional<Document> fast = read_json_fast(text, nullptr);
    if (!fast) return;
    Document exact = read_json_exactly(text, nullptr);
    require(exact.problems.empty(), "the fast JSON reader read a text the exact one refuses");
    require(same_tree(fast->root, exact.root), "the fast JSON reader built another tree");
    fast_json_streams_as_whole(text, exact);
}

void as_load_options(std::string_view text) {
    std::string options(text.substr(0, text.find('\0')));
    recording_driver::reset();
    reported_ok(ddspulse_program_load(kDemo, "toml", "demo", options.c_str()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Format format = data[0] & 1 ? Format::json : Format::toml;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    ReadResult read = read_program(text, format);
    Checked checked = check_program(read.program);
    if (data[0] & 2) through_the_c_interface(text, format, read_and_check(text, format));
    if (data[0] & 4) as_load_options(text);
    if (format == Format::toml) {
        nesting_found_before_parsing(text, read);
        refused_as_the_whole_text_is(text, read);
    }
    if (format == Format::json) fast_json_as_exact(text);
    for (const Problem& p : read.problems.errors) {
        require(!p.where.empty() && !p.why.empty(), "a reader problem without place or reason");
    }
    for (const Problem& p : checked.problems.errors) {
        require(!p.where.empty() && !p.why.empty(), "a check problem without place or reason");
    }
    if (!read.problems.errors.empty() || !checked.plan) return 0;
    for (Format again : {Format::toml, Format::json}) {
        std::string written = write_program(read.program, again);
        Checked reread = read_and_check(written, again);
        require(reread.plan.has_value(), "a written program fails its check");
        require_same_words(*checked.plan, *reread.plan);
    }
    return 0;
}

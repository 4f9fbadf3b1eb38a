// The receipt's text as the C interface writes it, instruction by instruction, is the text of
// the receipt's tree byte for byte, whatever the program, the load and the source name hold.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "ddspulse/program/check.h"
#include "ddspulse/program/receipt.h"
#include "test_files.h"

namespace {

using namespace ddspulse::program;

using ddspulse_tests::read_file;

// Read once, before the tests run; the examples directory is a string literal set by the build and
// joined to the file name.
const std::string kDemo = read_file(DDSPULSE_EXAMPLES_DIR "/demo.toml");

// The demo with its label and the name of its first register both `name`, a TOML string.
std::string demo_named(const std::string& name) {
    std::string text = kDemo;
    for (const std::string key : {"label = ", "operand = ", "name = ", "frequency_register = "}) {
        for (const char* was : {"\"first\"", "\"carrier\""}) {
            std::size_t at = text.find(key + was);
            if (at != std::string::npos) text.replace(at + key.size(), std::strlen(was), name);
        }
    }
    return text;
}

// Built by hand, with no load behind it. The test compares two renderings of the same outcome, so
// the numbers need only fill the fields. The steps are filled by position, so a change in the
// order of their fields must be followed here.
LoadOutcome loaded() {
    LoadOutcome outcome;
    outcome.ok = true;
    outcome.writes = 71;
    outcome.steps = {{"load", "frequency_registers", 1, 0, 1, 18, 0, false},
                     {"end_load", "", 1, 0, 70, 1, 0, false}};
    return outcome;
}

// The quotes in the detail must be escaped in the text, and the uncertainty in the writes is not
// zero.
LoadOutcome failed() {
    LoadOutcome outcome;
    outcome.writes = 52;
    outcome.writes_uncertainty = 9;
    outcome.steps = {{"load", "instructions", 2, 7, 41, 11, 9, false},
                     {"halt", "", 1, 9, 53, 1, 9, false}};
    outcome.failure = LoadFailure{"instructions", 1, "word", 42, 51, 7, "a detail \"quoted\""};
    return outcome;
}

// The step carries the interrupted mark, and the interruption names an entry.
LoadOutcome interrupted() {
    LoadOutcome outcome;
    outcome.writes = 50;
    outcome.writes_uncertainty = 3;
    outcome.steps = {{"load", "instructions", 1, 0, 41, 10, 3, true}};
    outcome.interrupted = LoadInterruption{15, 50, 3, "instructions", 2, "word"};
    return outcome;
}

// The opposite case: no steps, an empty memory name and no entry.
LoadOutcome stopped_in_the_check() {
    LoadOutcome outcome;
    outcome.interrupted = LoadInterruption{2, 0, 0, "", std::nullopt, "check"};
    return outcome;
}

// The tree's text is the reference, so a field added to one of the two writers and not to the
// other fails here.
TEST(ReceiptText, IsTheTreesTextByteForByte) {
    struct Program {
        const char* name;
        std::string text;
        Format format;
        bool has_plan;
    };
    // The escapes pass through C++ first and then TOML, which yields a quote, a backslash, a
    // control character, DEL and a character beyond 16 bits. The single-quoted name is a TOML
    // literal string, where the backslash stands for itself. The last row has no plan, so the
    // receipt of a refused program is compared too.
    const Program programs[] = {
        {"demo", kDemo, Format::toml, true},
        {"names to escape", demo_named("\"\\\" \\\\ \\u00e9 \\u0001 \\u007f \\U0001F600\""),
         Format::toml, true},
        {"a quote", demo_named("\"a \\\" b\""), Format::toml, true},
        {"a backslash", demo_named("'a \\ b'"), Format::toml, true},
        {"flag bit and opcode names to escape",
         kDemo + "[flag_names]\n\"a \\\" \\u00e9\" = 0\n'b\\c' = 8\n"
                 "[opcode_names]\n\"\\u0001\\u007f\" = 6\n",
         Format::toml, true},
        {"a register kept", R"({"format": "ddspulse-program", "version": 1,
          "board": {"clock_mhz": 63.7, "port_base": 768}, "frequency_registers": [1.5],
          "instructions": [{"frequency_register": {"kept": 5}, "phase_a_register": {"kept": 15},
          "phase_b_register": 0, "channel_a": true, "channel_b": false, "flags": [0, 8],
          "opcode": 3, "operand": 1048575, "length_ns": 123.456}]})",
         Format::json, true},
        {"no instructions key",
         "format = \"ddspulse-program\"\nversion = 1\n[board]\n"
         "clock_mhz = 12.5\n",
         Format::toml, true},
        {"an empty list of instructions",
         "format = \"ddspulse-program\"\nversion = 1\n"
         "instructions = []\n[board]\nclock_mhz = 1000\n",
         Format::toml, true},
        {"problems and warnings", kDemo + "\n[x]\ny = 1\n", Format::toml, false},
    };
    struct Load {
        const char* name;
        // Empty when nothing was loaded, which reaches the writers as a null pointer.
        std::optional<LoadOutcome> outcome;
        LoadOptions options;
    };
    const Load loads[] = {
        {"not loaded", std::nullopt, {}},
        {"loaded and run", loaded(), {true, 0, false}},
        {"failed after retries", failed(), {false, 3, false}},
        {"interrupted", interrupted(), {}},
        {"stopped in the check", stopped_in_the_check(), {}},
    };
    for (const Program& program : programs) {
        Checked checked = read_and_check(program.text, program.format);
        // Guards the rows themselves: a mistake in one would otherwise compare only receipts of
        // refused programs and still pass.
        ASSERT_EQ(checked.plan.has_value(), program.has_plan) << program.name;
        for (const Load& load : loads) {
            // The second name is not valid UTF-8 and also holds quotes and a line break, so both
            // writers must treat bad bytes alike.
            for (const std::string source : {"demo.toml", "bad \xff\xfe name \"q\"\n"}) {
                SCOPED_TRACE(std::string(program.name) + ", " + load.name + ", " + source);
                const LoadOutcome* outcome = load.outcome ? &*load.outcome : nullptr;
                EXPECT_EQ(
                    receipt_text(checked, outcome, load.options, source, program.text),
                    json_text(receipt_json(checked, outcome, load.options, source, program.text)));
            }
        }
    }
}

}  // namespace

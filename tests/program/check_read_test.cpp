// A program checked once the text it was read from is gone, as ddspulse-load checks one: the
// check of what was read says what a read and check of the text says, the reader's problems and
// the check's together.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ddspulse/program/check.h"
#include "ddspulse/program/read.h"
#include "ddspulse/program/report.h"
#include "demo_program.h"

namespace {

using namespace ddspulse::program;
using program_test::kDemoJson;
using program_test::kDemoToml;

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// All that a dry run shows of a check: every problem with its line, and the plan.
std::string shown(const Checked& checked) {
    return json_text(dry_run_json(checked, "program", false), 2);
}

struct Case {
    const char* what;
    std::string text;
    Format format;
    bool passes;
    std::size_t errors;
};

// An unknown key and a register of the wrong kind, from the reader; a label that no
// instruction has, from the check.
const Case kCases[] = {
    {"the demo, TOML", kDemoToml, Format::toml, true, 0},
    {"the demo, JSON", kDemoJson, Format::json, true, 0},
    {"the reader's problems and the check's, TOML",
     replaced(replaced(replaced(kDemoToml, "flags = []", "flags = []\ncolour = \"red\""),
                       "operand = \"first\"", "operand = \"nowhere\""),
              "phase_b_register = 0\nchannel_a = false",
              "phase_b_register = true\nchannel_a = false"),
     Format::toml, false, 3},
    {"the reader's problems and the check's, JSON",
     replaced(replaced(replaced(kDemoJson, "\"flags\": [],", "\"flags\": [], \"colour\": 1,"),
                       "\"operand\": \"first\"", "\"operand\": \"nowhere\""),
              "\"phase_b_register\": 0,\n     \"channel_a\": false",
              "\"phase_b_register\": true,\n     \"channel_a\": false"),
     Format::json, false, 3},
    {"not a program", "{\"format\": \"another-program\", \"version\": 1}", Format::json, false, 1},
};

TEST(CheckReadTest, TheTextMayBeGoneBeforeTheCheck) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Checked whole = read_and_check(c.text, c.format);
        std::string text = c.text;
        ReadResult read = read_program(text, c.format);
        // Whatever still looked into the text would now find blanks, or freed memory.
        std::fill(text.begin(), text.end(), ' ');
        std::string().swap(text);
        Checked apart = check_read(std::move(read));
        EXPECT_EQ(shown(apart), shown(whole));
        EXPECT_EQ(apart.plan.has_value(), c.passes);
        EXPECT_EQ(apart.problems.errors.size(), c.errors) << shown(apart);
    }
}

}  // namespace

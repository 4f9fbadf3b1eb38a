// The dry run's listing keeps its columns for labels up to a width, and a longer label stands
// out of its column in its own row only: one long label must not pad every other row to it.
#include <gtest/gtest.h>

#include <sstream>

#include "load_test_support.h"

namespace load_test {
namespace {

// The listing rows of instructions 0 and 1.
std::vector<std::string> instruction_rows(const std::string& listing) {
    std::istringstream lines(listing);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("   0  ", 0) == 0 || line.rfind("   1  ", 0) == 0) rows.push_back(line);
    }
    return rows;
}

TEST_F(LoadTest, ALongLabelWidensOnlyItsOwnRow) {
    // The demo's first instruction is labelled "first", and the last one's operand names it.
    std::string demo = read_file(std::string(DDSPULSE_EXAMPLES_DIR) + "/demo.toml");
    const std::string kFirst = "\"first\"";
    struct Case {
        std::size_t label_bytes;
        bool aligned;  // both rows as long, each column under its heading
    };
    const Case kCases[] = {{40, true}, {41, false}, {100000, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label_bytes);
        std::string label(c.label_bytes, 'x');
        std::string text = demo;
        for (auto at = text.find(kFirst); at != std::string::npos; at = text.find(kFirst, at)) {
            text.replace(at, kFirst.size(), "\"" + label + "\"");
        }
        ToolRun run = load({"--check", program_file("long.toml", text)});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> rows = instruction_rows(run.out);
        ASSERT_EQ(rows.size(), 2u) << run.out.substr(0, 2000);
        EXPECT_NE(rows[0].find("  " + label + "  "), std::string::npos) << "the label was cut";
        std::size_t unlabelled = rows[1].size();
        if (c.aligned) {
            EXPECT_EQ(rows[0].size(), unlabelled);
        } else {
            EXPECT_EQ(rows[0].size() - unlabelled, c.label_bytes - 40) << rows[1];
        }
    }
}

}  // namespace
}  // namespace load_test

namespace load_test {
namespace {

// A name shown beside its number is cut at 40 bytes, as messages cut names: a long opcode name
// stands out of its column in the rows of that opcode only, and names line up under each other.
TEST_F(LoadTest, ALongNameBesideItsNumberIsCutAndWidensOnlyTheRowsThatShowIt) {
    // Of the demo's first two instructions only the second has opcode 8.
    std::string demo = read_file(std::string(DDSPULSE_EXAMPLES_DIR) + "/demo.toml");
    for (std::size_t name_bytes : {40, 41, 100000}) {
        SCOPED_TRACE(name_bytes);
        std::string name(name_bytes, 'y');
        std::string shown = name_bytes > 40 ? name.substr(0, 40) + "..." : name;
        ToolRun run = load(
            {"--check", program_file("long.toml", demo + "\n[opcode_names]\n" + name + " = 8\n")});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> rows = instruction_rows(run.out);
        ASSERT_EQ(rows.size(), 2u) << run.out.substr(0, 2000);
        std::size_t named_at = rows[1].find("  8 " + shown + "  ");
        ASSERT_NE(named_at, std::string::npos) << rows[1];
        EXPECT_EQ(rows[0].substr(named_at, 5), "  0  ") << rows[0];
        EXPECT_EQ(rows[1].size() - rows[0].size(), shown.size() - 40);
    }
}

}  // namespace
}  // namespace load_test

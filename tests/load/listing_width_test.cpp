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

// The same for a name shown beside its number: a long opcode name widens the row of the one
// instruction with that opcode, and names in the column line up under each other up to it.
TEST_F(LoadTest, ALongNameWidensOnlyTheRowsThatShowIt) {
    // Of the demo's first two instructions only the second has opcode 8.
    std::string demo = read_file(std::string(DDSPULSE_EXAMPLES_DIR) + "/demo.toml");
    for (std::size_t name_bytes : {40, 41, 100000}) {
        SCOPED_TRACE(name_bytes);
        std::string name(name_bytes, 'y');
        ToolRun run = load(
            {"--check", program_file("long.toml", demo + "\n[opcode_names]\n" + name + " = 8\n")});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> rows = instruction_rows(run.out);
        ASSERT_EQ(rows.size(), 2u) << run.out.substr(0, 2000);
        std::size_t named_at = rows[1].find("  8 " + name + "  ");
        EXPECT_NE(named_at, std::string::npos) << "the name was cut: " << rows[1];
        EXPECT_EQ(rows[0].substr(named_at, 5), "  0  ") << rows[0];
        EXPECT_EQ(rows[1].size() - rows[0].size(),
                  name_bytes - std::min<std::size_t>(name_bytes, 40));
    }
}

}  // namespace
}  // namespace load_test

// The README's table of result codes, which readers look codes up in, says what the
// vocabulary says: one row per refusal, with its meaning and the drivers that return it.
#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board_vocabulary.h"

namespace {

namespace v = ddspulse::vocabulary;

// Reads the README's result table into a map by code and compares it with the vocabulary in both
// directions. refusal_rows collects the rows and notes a repeated code; differences then takes out
// the row of each negative code it has checked, so what is left over belongs to no code. Problems
// are returned as text instead of failing on the spot, which lets the second test spoil the table
// on purpose and look for the problem it expects.
struct Row {
    std::string symbol;  // empty when the row names none
    std::string meaning;
    bool portio = false;
    bool simulator = false;
};

// The line must start with a bar: substr(1) drops it so that no empty cell comes first, and would
// throw on an empty line. "| a | b |" gives "a" and "b", as nothing follows the last bar.
std::vector<std::string> cells_of(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream in(line.substr(1));
    std::string cell;
    while (std::getline(in, cell, '|')) {
        auto first = cell.find_first_not_of(' ');
        auto last = cell.find_last_not_of(' ');
        // A blank cell has no first character to cut from, so it becomes an empty string; it still
        // counts as a cell and keeps the columns in place.
        cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    return cells;
}

std::string without_backticks(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '`'), text.end());
    return text;
}

// The rows of the table under "## Result codes" whose result is one negative code, by code;
// a code on two rows is reported as a problem.
std::map<int, Row> refusal_rows(std::istream& readme, std::vector<std::string>& problems) {
    // Group 1 is the code and group 2 the symbol, if there is one: "-99
    // (`BOARD_ERR_INVALID_ARGUMENT`)" fills both, "-6" leaves the symbol empty. The whole cell
    // must match, so the heading row and codes without a minus are passed over.
    static const std::regex kCode(R"((-\d+)(?: \(`(\w+)`\))?)");
    std::map<int, Row> rows;
    std::string line;
    bool in_section = false;
    while (std::getline(readme, line)) {
        // A "## " heading opens or closes the section; a "### " heading does not start with "## "
        // and leaves it as it was.
        if (line.rfind("## ", 0) == 0) in_section = line == "## Result codes";
        if (!in_section || line.rfind("| ", 0) != 0) continue;
        std::vector<std::string> cells = cells_of(line);
        std::smatch code;
        if (cells.size() != 5 || !std::regex_match(cells[0], code, kCode)) continue;
        Row row{code[2].str(), without_backticks(cells[2]), cells[3] == "yes", cells[4] == "yes"};
        // emplace keeps the first row of a code and refuses the second, so the comparison goes on
        // with the first one.
        if (!rows.emplace(std::stoi(code[1].str()), row).second) {
            problems.push_back(code[1].str() + ": on more than one row");
        }
    }
    return rows;
}

std::vector<std::string> differences(std::istream& readme) {
    std::vector<std::string> problems;
    std::map<int, Row> rows = refusal_rows(readme, problems);
    for (const v::ResultCode& code : v::kResultCodes) {
        if (code.value >= 0) continue;
        std::string name = std::to_string(code.value) + " (" + code.symbol + ")";
        auto found = rows.find(code.value);
        if (found == rows.end()) {
            problems.push_back(name + ": no row");
            continue;
        }
        const Row& row = found->second;
        // The symbol is optional in the table, so an empty one is no difference.
        if (!row.symbol.empty() && row.symbol != code.symbol) {
            problems.push_back(name + ": the row names " + row.symbol);
        }
        if (row.meaning != code.text) problems.push_back(name + ": the row means " + row.meaning);
        // code.from is a set of bits, one for each driver, so a code that both return needs "yes"
        // in both columns.
        if (row.portio != ((code.from & DDSPULSE_FROM_PORTIO) != 0)) {
            problems.push_back(name + ": the row's port-I/O driver column");
        }
        if (row.simulator != ((code.from & DDSPULSE_FROM_SIMULATOR) != 0)) {
            problems.push_back(name + ": the row's simulator column");
        }
        // row refers into the map, so the erase has to come after its last use.
        rows.erase(found);
    }
    for (const auto& [value, row] : rows) {
        problems.push_back(std::to_string(value) + ": a row for no code of the vocabulary");
    }
    return problems;
}

std::string readme_text() {
    std::ifstream file(DDSPULSE_README);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(ReadmeResultTable, SaysWhatTheVocabularySays) {
    std::string text = readme_text();
    // A README that cannot be opened reads as empty text and stops here, instead of giving a "no
    // row" problem for each refusal.
    ASSERT_NE(text.find("## Result codes"), std::string::npos);
    std::istringstream readme(text);
    EXPECT_EQ(differences(readme), std::vector<std::string>{});
}

// Each edit of the README's table is one way it can differ, which the comparison must find.
TEST(ReadmeResultTable, FindsARowThatDiffers) {
    struct Edit {
        const char* from;
        const char* to;
        const char* problem;
    };
    const Edit edits[] = {
        {"| -6 | `kx_outp` | the value is not a byte (0 to 255) |",
         "| -6 | `kx_outp` | the value is not a byte |",
         "-6 (KXIODRV_PORTIO_NOT_A_BYTE): the row means"},
        {"| -3 | `InitMorvix` | no permission for the ports (neither root nor `CAP_SYS_RAWIO`) | "
         "yes | |",
         "| -3 | `InitMorvix` | no permission for the ports (neither root nor `CAP_SYS_RAWIO`) | "
         "yes | yes |",
         "-3 (KXIODRV_PORTIO_NO_PERMISSION): the row's simulator column"},
        {"| -2 |", "| -9 |", "-2 (KXIODRV_PORTIO_OUTSIDE_BOARD): no row"},
        {"-99 (`BOARD_ERR_INVALID_ARGUMENT`)", "-99 (`BOARD_ERR_BAD_ARGUMENT`)",
         "-99 (BOARD_ERR_INVALID_ARGUMENT): the row names BOARD_ERR_BAD_ARGUMENT"},
    };
    std::string text = readme_text();
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.from);
        std::string edited = text;
        auto at = edited.find(edit.from);
        // The edits quote the README word for word, so a change to one of those rows there needs
        // the same change here.
        ASSERT_NE(at, std::string::npos);
        edited.replace(at, std::string(edit.from).size(), edit.to);
        std::istringstream readme(edited);
        std::vector<std::string> found = differences(readme);
        bool named = false;
        // Only the start has to match, since a problem may go on to quote the row. One edit can
        // also cause several problems: turning -2 into -9 leaves -2 without a row and -9 without a
        // code.
        for (const std::string& problem : found)
            named = named || problem.rfind(edit.problem, 0) == 0;
        EXPECT_TRUE(named) << ::testing::PrintToString(found);
    }
}

}  // namespace

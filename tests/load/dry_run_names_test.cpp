// The dry run shows the names a program gives its registers, flag bits, opcodes and
// instructions beside the numbers they stand for, in the listing and the JSON; a program that
// names nothing gets the listing and the JSON it always had.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ddspulse/program/read.h"
#include "ddspulse/program/write.h"
#include "load_test_support.h"

namespace load_test {
namespace {

using namespace ddspulse::program;
using Ordered = nlohmann::ordered_json;

const std::string kGolden = DDSPULSE_GOLDEN_DIR;
const std::string kUnnamed = read_file(kGolden + "/check_unnamed.toml");

// The same program in the other format, as the program writer writes what its TOML reads to.
std::string as_json(const std::string& toml) {
    ReadResult read = read_program(toml, Format::toml);
    EXPECT_TRUE(read.problems.errors.empty());
    return write_program(read.program, Format::json);
}

// A TOML program as it is, and in JSON.
struct InEachFormat {
    const char* format;
    std::string text;
};
std::vector<InEachFormat> in_each_format(const std::string& toml) {
    return {{"TOML", toml}, {"JSON", as_json(toml)}};
}

std::string replaced(std::string text, const std::string& was, const std::string& now) {
    std::size_t at = text.find(was);
    EXPECT_NE(at, std::string::npos) << was;
    if (at != std::string::npos) text.replace(at, was.size(), now);
    return text;
}

class DryRunNamesTest : public LoadTest {
  protected:
    ToolRun dry_run(const std::string& text, const char* format) {
        write_file(dir_ / "in", text);
        return load({"--check", "--format", format, "-"});
    }
    Ordered instructions(const std::string& text) {
        ToolRun run = dry_run(text, "json");
        EXPECT_EQ(run.status, 0) << run.err;
        return Ordered::parse(run.out)["board"]["instructions"];
    }
};

TEST_F(DryRunNamesTest, ListingAndReportAreTheGoldenOnesFromEitherFormat) {
    struct Case {
        const char* program;
        const char* format;
        const char* golden;
    };
    const Case kCases[] = {
        {"check_unnamed.toml", "listing", "check_unnamed_listing.txt"},
        {"check_unnamed.toml", "json", "check_unnamed_report.json"},
        {"check_named.toml", "listing", "check_named_listing.txt"},
        {"check_named.toml", "json", "check_named_report.json"},
    };
    for (const Case& c : kCases) {
        std::string toml = read_file(kGolden + "/" + c.program);
        for (const InEachFormat& in : in_each_format(toml)) {
            SCOPED_TRACE(std::string(c.golden) + " from " + in.format);
            ToolRun run = dry_run(in.text, c.format);
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.out, read_file(kGolden + "/" + c.golden));
        }
    }
}

// Each kind of name adds one key, right after the number it names, to every instruction of the
// report (null where that number has no name), and nothing else changes.
TEST_F(DryRunNamesTest, EachKindOfNameAddsItsKeyAfterItsNumber) {
    struct Case {
        const char* what;
        std::string program;
        const char* key;  // nullptr: no key added
        const char* after;
        Ordered values;  // of instructions 0, 1 and 2
    };
    const std::string kLabelled =
        replaced(kUnnamed, "[[instructions]]\n", "[[instructions]]\nlabel = \"top\"\n");
    const Case kCases[] = {
        {"a frequency register's name",
         replaced(kUnnamed, "[6.25,", "[{ mhz = 6.25, name = \"carrier\" },"),
         "frequency_register_name", "frequency_register",
         Ordered::parse(R"([null, null, "carrier"])")},
        {"a phase A register's name",
         replaced(kUnnamed, "[0.0, 90.0]", "[0.0, { degrees = 90.0, name = \"quadrature\" }]"),
         "phase_a_register_name", "phase_a_register",
         Ordered::parse(R"(["quadrature", null, "quadrature"])")},
        {"a phase B register's name",
         replaced(kUnnamed, "[45.0, 135.0]", "[45.0, { degrees = 135.0, name = \"late\" }]"),
         "phase_b_register_name", "phase_b_register", Ordered::parse(R"([null, "late", null])")},
        {"a flag bit's name", replaced(kUnnamed, "[board]", "[flag_names]\ncamera = 3\n[board]"),
         "flag_bits", "flags_hex",
         Ordered::parse(R"([[0, "camera", 9], [0, 1, 2, "camera", 4, 5, 6, 7, 8], []])")},
        {"an opcode's name", replaced(kUnnamed, "[board]", "[opcode_names]\nbranch = 6\n[board]"),
         "opcode_name", "opcode", Ordered::parse(R"([null, "branch", null])")},
        {"an operand given as a label", replaced(kLabelled, "operand = 0", "operand = \"top\""),
         "operand_label", "operand_given", Ordered::parse(R"([null, "top", null])")},
        {"a label that no operand names", kLabelled, nullptr, "", Ordered()},
    };
    const Ordered unnamed = instructions(kUnnamed);
    for (const Case& c : kCases) {
        for (const InEachFormat& in : in_each_format(c.program)) {
            SCOPED_TRACE(std::string(c.what) + " from " + in.format);
            Ordered named = instructions(in.text);
            ASSERT_EQ(named.size(), unnamed.size());
            for (std::size_t k = 0; k < named.size(); ++k) {
                Ordered expected;
                for (const auto& item : unnamed[k].items()) {
                    expected[item.key()] = item.key() == "label" ? named[k]["label"] : item.value();
                    if (c.key && item.key() == c.after) expected[c.key] = c.values[k];
                }
                EXPECT_EQ(named[k].dump(), expected.dump()) << "instruction " << k;
            }
        }
    }
}

// Of several names for one flag bit or opcode, the one that sorts first is shown, whichever the
// file gives first and in whichever format.
TEST_F(DryRunNamesTest, ANumberWithSeveralNamesShowsTheNameThatSortsFirst) {
    const std::string kJson = R"({"format": "ddspulse-program", "version": 1,
        "board": {"clock_mhz": 100.0},
        "flag_names": {"zeta": 3, "alpha": 3}, "opcode_names": {"stop": 8, "halt": 8},
        "instructions": [{"frequency_register": 0, "phase_a_register": 0, "phase_b_register": 0,
          "channel_a": true, "channel_b": true, "flags": ["zeta", 0], "opcode": "stop",
          "length_ns": 100.0}]})";
    ReadResult read = read_program(kJson, Format::json);
    ASSERT_TRUE(read.problems.errors.empty());
    for (const std::string& text : {kJson, write_program(read.program, Format::toml)}) {
        SCOPED_TRACE(text);
        Ordered ins = instructions(text)[0];
        EXPECT_EQ(ins["flag_bits"], Ordered::parse(R"([0, "alpha"])"));
        EXPECT_EQ(ins["opcode_name"], "halt");
        std::string listing = dry_run(text, "listing").out;
        EXPECT_NE(listing.find("  0x009 0,alpha  8 halt  "), std::string::npos) << listing;
    }
}

// A name repeated beside a number is cut at 40 bytes, before the character there, with "..."
// after it, in the listing and the JSON; where the file defines it (a register of the bank, an
// instruction's own label) it is given whole.
TEST_F(DryRunNamesTest, ANameBesideANumberIsCutWhereItIsRepeated) {
    const std::string kLong = std::string(39, 'a') + "\xc3\xa9" + std::string(100, 'b');
    const std::string kShown = std::string(39, 'a') + "...";
    struct Case {
        const char* what;
        std::string program;
        std::size_t instruction;
        const char* key;
        Ordered shown;
        std::size_t whole_in_listing;  // where the file defines it
    };
    const Case kCases[] = {
        {"a register name",
         replaced(kUnnamed, "[6.25,", "[{ mhz = 6.25, name = \"" + kLong + "\" },"), 2,
         "frequency_register_name", kShown, 1},
        {"a flag name",
         replaced(kUnnamed, "[board]", "[flag_names]\n\"" + kLong + "\" = 3\n[board]"), 0,
         "flag_bits", Ordered::array({0, kShown, 9}), 0},
        {"an opcode name",
         replaced(kUnnamed, "[board]", "[opcode_names]\n\"" + kLong + "\" = 8\n[board]"), 2,
         "opcode_name", kShown, 0},
        {"an operand's label",
         replaced(replaced(kUnnamed, "[[instructions]]\n",
                           "[[instructions]]\nlabel = \"" + kLong + "\"\n"),
                  "operand = 0", "operand = \"" + kLong + "\""),
         1, "operand_label", kShown, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(instructions(c.program)[c.instruction][c.key], c.shown);
        std::string listing = dry_run(c.program, "listing").out;
        EXPECT_NE(listing.find(kShown), std::string::npos) << listing;
        std::size_t whole = 0;
        for (auto at = listing.find(kLong); at != std::string::npos;
             at = listing.find(kLong, at + 1)) {
            ++whole;
        }
        EXPECT_EQ(whole, c.whole_in_listing) << listing;
    }
}

}  // namespace
}  // namespace load_test

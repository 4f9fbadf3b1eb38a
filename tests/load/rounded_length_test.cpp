// A length that is no whole number of the clock's cycles is never rounded silently: the dry run's
// listing and JSON, the load's standard error and the receipt each say what it requested and
// what it realises.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "load_test_support.h"

namespace load_test {
namespace {

// Instruction 1 asks for 125 ns, which 100 MHz cycles give as 120 ns; `more` adds instructions
// of 55 ns (50 ns realised).
std::string program(int more) {
    std::string text = R"(format = "ddspulse-program"
version = 1
frequency_registers = [10.0]
phase_bank_a = [0.0]
phase_bank_b = [0.0]

[board]
clock_mhz = 100.0
)";
    auto instruction = [&text](const char* label, const char* length) {
        text += "\n[[instructions]]\n";
        if (*label) text += std::string("label = \"") + label + "\"\n";
        text +=
            "frequency_register = 0\nphase_a_register = 0\nphase_b_register = 0\n"
            "channel_a = true\nchannel_b = true\nopcode = 0\nlength_ns = " +
            std::string(length) + "\n";
    };
    instruction("", "1000.0");
    instruction("pulse", "125");
    for (int k = 0; k < more; ++k) instruction("", "55.0");
    return text;
}

TEST_F(LoadTest, ARoundedLengthIsNotedWithWhatItRequestsAndRealises) {
    std::string path = program_file("rounded.toml", program(0));
    ToolRun listing = load({"--check", path});
    EXPECT_EQ(listing.status, 0) << listing.err;
    EXPECT_NE(listing.out.find("  total 1120 ns in program order\n"
                               "  rounded: 1 length is no whole number of cycles of the 100 MHz "
                               "clock, and loads rounded down to one:\n"
                               "    instructions[1] \"pulse\": 125 ns requested, 120 ns realised\n"
                               "  [tolerances] length_ns makes a rounding larger than it an "
                               "error\n"),
              std::string::npos)
        << listing.out;

    nlohmann::json board =
        nlohmann::json::parse(load({"--check", "--format", "json", path}).out)["board"];
    EXPECT_EQ(board["rounded_lengths"], 1);
    EXPECT_EQ(board["instructions"][0]["length_rounded"], false);
    EXPECT_EQ(board["instructions"][1]["length_rounded"], true);
    EXPECT_EQ(board["instructions"][1]["length_ns"], 125.0);
    EXPECT_EQ(board["instructions"][1]["duration_ns"], 120.0);

    std::string receipt = (dir_ / "receipt.json").string();
    ToolRun loaded = load({"--receipt", receipt, path});
    EXPECT_EQ(loaded.status, 0) << loaded.err;
    EXPECT_NE(
        loaded.err.find(path + ": note: 1 length is no whole number of cycles of the 100 MHz "
                               "clock, and loads rounded down to one: instructions[1] \"pulse\", "
                               "125 ns requested, 120 ns realised; [tolerances] length_ns"),
        std::string::npos)
        << loaded.err;
    nlohmann::json r = nlohmann::json::parse(read_file(receipt));
    EXPECT_EQ(r["rounded_lengths"], 1);
    EXPECT_EQ(r["instructions"][1]["length_rounded"], true);
    EXPECT_EQ(r["instructions"][1]["length_ns"], 125.0);
    EXPECT_EQ(r["instructions"][1]["duration_ns"], 120.0);
}

// A long length that drops less than a hundredth of a cycle is still rounded, and said so:
// 4000000000.003 ns at 1000 MHz loads as 4000000000 ns.
TEST_F(LoadTest, ALongLengthThatDropsAFractionOfACycleIsNoted) {
    std::string text = program(0);
    text.replace(text.find("clock_mhz = 100.0"), 17, "clock_mhz = 1000.0");
    text.replace(text.find("length_ns = 125"), 15, "length_ns = 4000000000.003");
    std::string path = program_file("long.toml", text);
    ToolRun listing = load({"--check", path});
    EXPECT_NE(listing.out.find("    instructions[1] \"pulse\": 4000000000.003 ns requested, "
                               "4000000000 ns realised\n"),
              std::string::npos)
        << listing.out;
}

// The listing names the first rounded lengths and counts the rest; the load names the first.
TEST_F(LoadTest, ManyRoundedLengthsAreCountedNotAllListed) {
    std::string path = program_file("many.toml", program(30));
    ToolRun listing = load({"--check", path});
    EXPECT_NE(listing.out.find("rounded: 31 lengths are no whole number"), std::string::npos);
    EXPECT_NE(listing.out.find("    instructions[20]: 55 ns requested, 50 ns realised\n"
                               "    and 11 more: the JSON report marks each with "
                               "length_rounded\n"),
              std::string::npos)
        << listing.out;
    EXPECT_EQ(listing.out.find("instructions[21]:"), std::string::npos);
    ToolRun loaded = load({path});
    EXPECT_NE(loaded.err.find("instructions[1] \"pulse\", 125 ns requested, 120 ns realised and "
                              "30 more;"),
              std::string::npos)
        << loaded.err;
}

}  // namespace
}  // namespace load_test

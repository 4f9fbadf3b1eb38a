// The program library's C entry points: JSON in, JSON out, the bus reached only by a load, and
// through the recording fake here.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ddspulse/board.h"
#include "ddspulse/program.h"
#include "demo_program.h"
#include "library_report.h"
#include "recording_driver.h"
#include "test_processes.h"

namespace {

using recording_driver::PortWrite;

using program_test::kDemoJson;
using program_test::kDemoToml;
using program_test::read_file;

using program_test::taken;

// The golden trace's writes, as the recording fake records them.
std::vector<PortWrite> golden_writes() {
    // Lines of the trace that do not give both numbers are skipped, so it may hold other text
    // between the writes. The line "kx_outp 0x340 0x10" becomes the pair {0x340, 0x10}, and the
    // order of the file is kept, since the tests compare whole sequences.
    std::vector<PortWrite> writes;
    std::istringstream in(read_file(DDSPULSE_GOLDEN_TRACE));
    for (std::string line; std::getline(in, line);) {
        unsigned port = 0, value = 0;
        if (std::sscanf(line.c_str(), "kx_outp 0x%x 0x%x", &port, &value) == 2) {
            writes.push_back({static_cast<int>(port), static_cast<int>(value)});
        }
    }
    return writes;
}

class ProgramAbiTest : public ::testing::Test {
  protected:
    // The recording is shared by the whole process, so each test has to start by emptying it.
    void SetUp() override { recording_driver::reset(); }
};

TEST_F(ProgramAbiTest, VersionIsTheProjects) {
    EXPECT_EQ(ddspulse_program_abi_version(), board_library_version());
    // Minor and patch get two decimal digits each: a version 1.2.3 would give 10203. Both
    // libraries must report the same number.
    EXPECT_EQ(
        ddspulse_program_abi_version(),
        10000 * DDSPULSE_VERSION_MAJOR + 100 * DDSPULSE_VERSION_MINOR + DDSPULSE_VERSION_PATCH);
}

TEST_F(ProgramAbiTest, LoadWritesTheGoldenTraceInEitherFormat) {
    struct Case {
        const std::string& text;
        const char* format;
    };
    // A null format asks the library to detect it from the text. All four loads must produce the
    // same writes, so neither the format nor the way it was chosen may affect what reaches the
    // board.
    for (const Case& c : {Case{kDemoToml, "toml"}, Case{kDemoJson, "json"},
                          Case{kDemoToml, nullptr}, Case{kDemoJson, nullptr}}) {
        SCOPED_TRACE(c.format ? c.format : "detected");
        // Without this the recording would grow from round to round, and the second load would be
        // compared with 142 writes instead of 71.
        recording_driver::reset();
        nlohmann::json receipt =
            taken(ddspulse_program_load(c.text.c_str(), c.format, "demo", nullptr));
        EXPECT_EQ(receipt["ok"], true) << receipt.dump(2);
        EXPECT_EQ(receipt["writes"], 71);
        EXPECT_EQ(receipt["failure"], nullptr);
        EXPECT_EQ(recording_driver::writes(), golden_writes());
        EXPECT_TRUE(recording_driver::reads().empty()) << "the load read the status";
    }
}

TEST_F(ProgramAbiTest, CheckReportsEveryProblemAndWritesNothing) {
    std::string text = kDemoToml;
    // The replacement has the same 17 characters as the original, trailing space included. Neither
    // edit adds or removes a newline, so the line numbers checked below stay those of the demo
    // file.
    text.replace(text.find("clock_mhz = 100.0"), 17, "clock_mhz = -1.0 ");
    text.replace(text.find("opcode = 8"), 10, "opcode = 99");
    for (auto* call : {&ddspulse_program_check, &ddspulse_program_dry_run}) {
        nlohmann::json report = taken(call(text.c_str(), "toml", "bad.toml"));
        EXPECT_EQ(report["ok"], false);
        // At least two, because one bad value may lead to further problems. Both edits must be
        // reported in one pass, with the clock first since it stands earlier in the text.
        ASSERT_GE(report["problems"].size(), 2u) << report.dump(2);
        EXPECT_EQ(report["problems"][0]["line"], 20);
        EXPECT_EQ(report["problems"][0]["where"], "board.clock_mhz");
        // rfind with position 0 can match only at the very start, so this is a test for a prefix;
        // the rest of the message is left open.
        EXPECT_EQ(report["problems"][0]["message"].get<std::string>().rfind(
                      "bad.toml:20: board.clock_mhz: -1: the clock must be", 0),
                  0u);
        EXPECT_TRUE(report["warnings"].empty());
    }
    // Load checks the whole program before its first step: a bad opcode far down must leave the
    // board untouched, not half loaded. The null source name is accepted as well.
    nlohmann::json receipt = taken(ddspulse_program_load(text.c_str(), nullptr, nullptr, nullptr));
    EXPECT_EQ(receipt["ok"], false);
    EXPECT_TRUE(receipt["steps"].empty());
    EXPECT_EQ(receipt["writes"], 0);
    EXPECT_TRUE(recording_driver::writes().empty());
}

// The length-taking forms read exactly `length` bytes: what follows is not the program, and a
// NUL byte inside is refused with its line, where the NUL-terminated forms stop at it.
TEST_F(ProgramAbiTest, TextWithItsLengthIsReadWhole) {
    const auto [cut, nul_line] = program_test::nul_before_third_instruction();
    // The added words would make the JSON invalid. Called with the length of kDemoJson alone, the
    // functions must stop before them, although no NUL marks that place.
    std::string followed = kDemoJson + "this is not the program";
    using Call = std::function<char*(const std::string&, std::size_t)>;
    // The load form takes one argument more than the other two, so the lambdas give all three a
    // common signature. Load has to stay last, because the check after the loop reads what the
    // last round recorded.
    const std::pair<const char*, Call> kCalls[] = {
        {"check",
         [](const std::string& t, std::size_t n) {
             return ddspulse_program_check_n(t.data(), n, nullptr, "p");
         }},
        {"dry run",
         [](const std::string& t, std::size_t n) {
             return ddspulse_program_dry_run_n(t.data(), n, nullptr, "p");
         }},
        {"load", [](const std::string& t, std::size_t n) {
             return ddspulse_program_load_n(t.data(), n, nullptr, "p", nullptr);
         }}};
    for (const auto& [name, call] : kCalls) {
        SCOPED_TRACE(name);
        recording_driver::reset();
        nlohmann::json refused = taken(call(cut, cut.size()));
        EXPECT_EQ(refused["ok"], false);
        ASSERT_EQ(refused["problems"].size(), 1u) << refused.dump(2);
        EXPECT_EQ(refused["problems"][0]["line"], nul_line);
        EXPECT_EQ(refused["problems"][0]["message"],
                  "p:" + std::to_string(nul_line) +
                      ": the file: a NUL byte: a program file is text, which holds no NUL byte: "
                      "is it a program file, saved as UTF-8?");
        EXPECT_TRUE(recording_driver::writes().empty());

        nlohmann::json whole = taken(call(followed, kDemoJson.size()));
        EXPECT_EQ(whole["ok"], true) << whole.dump(2);
    }
    // Each round resets the recording only at its start, so this sees the load's accepted call:
    // the refused one before it wrote nothing.
    EXPECT_EQ(recording_driver::writes(), golden_writes());
}

TEST_F(ProgramAbiTest, DryRunIsWhatTheToolPrints) {
    nlohmann::json report = taken(ddspulse_program_dry_run(kDemoJson.c_str(), "json", "demo.json"));
    ddspulse_tests::CommandRun tool = ddspulse_tests::run_command(
        ddspulse_tests::shell_quoted(DDSPULSE_LOAD_PROGRAM) + " --check --format json " +
        ddspulse_tests::shell_quoted(DDSPULSE_EXAMPLES_DIR "/demo.json"));
    // The output is parsed only if the tool succeeded. It runs as a process of its own, so the
    // recording below can show only what the library call in this process did.
    ASSERT_EQ(tool.status, 0);
    EXPECT_EQ(report["board"], nlohmann::json::parse(tool.out)["board"]);
    EXPECT_TRUE(recording_driver::writes().empty());
}

TEST_F(ProgramAbiTest, FailedWriteStopsTheLoadAndHalts) {
    // Writes count from 1. The failing word spans writes 41 to 50, so write 45 is its fifth byte.
    // The recording then holds 45 writes, the failed one included, and the halt makes 46. The 7 is
    // the driver's result, which the receipt must hand on unchanged.
    recording_driver::fail_write(45, 7);
    nlohmann::json receipt =
        taken(ddspulse_program_load(kDemoToml.c_str(), nullptr, "demo", R"({"run": true})"));
    EXPECT_EQ(receipt["ok"], false);
    EXPECT_EQ(receipt["failure"],
              nlohmann::json::parse(R"({"memory": "instructions", "entry": 0, "operation": "word",
                                        "write": 41, "last_write": 50, "result": 7})"));
    const nlohmann::json& halt = receipt["steps"].back();
    EXPECT_EQ(halt["step"], "halt");
    // Only write 45 was set to fail, so the halt's own write succeeds and reports 0.
    EXPECT_EQ(halt["result"], 0);
    // The instruction's first five bytes, then the halt: no run sequence.
    ASSERT_EQ(recording_driver::writes().size(), 46u);
    EXPECT_EQ(recording_driver::writes().back(), (PortWrite{0x340, 0}));
}

TEST_F(ProgramAbiTest, RetriesSendTheFailedMemoryAgain) {
    recording_driver::fail_write(45, 7);
    // One retry allows a second attempt. The fault hits write 45 only, and the repeated writes
    // carry higher numbers, so the second attempt passes. The receipt keeps the failed step, yet
    // its failure is null because the load as a whole succeeded.
    nlohmann::json receipt =
        taken(ddspulse_program_load(kDemoToml.c_str(), nullptr, "demo", R"({"retries": 1})"));
    EXPECT_EQ(receipt["ok"], true) << receipt.dump(2);
    EXPECT_EQ(receipt["failure"], nullptr);
    std::vector<std::string> steps;
    for (const auto& step : receipt["steps"]) {
        // Each step becomes "step memory attempt result". The end_load step has no memory, so the
        // empty default leaves two spaces in its text. The register memories appear once each: a
        // retry does not send again what was already accepted.
        steps.push_back(step["step"].get<std::string>() + " " +
                        step.value("memory", std::string()) + " " +
                        std::to_string(step["attempt"].get<int>()) + " " +
                        std::to_string(step["result"].get<int>()));
    }
    EXPECT_EQ(steps,
              (std::vector<std::string>{"load frequency_registers 1 0", "load phase_bank_a 1 0",
                                        "load phase_bank_b 1 0", "load instructions 1 7",
                                        "load instructions 2 0", "end_load  2 0"}));
}

TEST_F(ProgramAbiTest, BadArgumentsAreReportedNotLoaded) {
    // Every case spoils one argument and must yield exactly one problem. An empty options string
    // here stands for a null pointer, not for empty JSON text.
    struct Case {
        const char* text;
        const char* format;
        std::string options;
        const char* where;
        const char* words;  // in the message, or nullptr
    };
    const char* const kNone = nullptr;
    // With 100000 nested arrays, a parser that recursed for each level could run out of stack. The
    // input must be turned away by the depth limit of 64 instead.
    std::string deep = R"({"run": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
    const Case kCases[] = {
        {nullptr, nullptr, "", "text", nullptr},
        {kDemoToml.c_str(), "yaml", "", "format", nullptr},
        {kDemoToml.c_str(), nullptr, "[]", "options", nullptr},
        {kDemoToml.c_str(), nullptr, R"({"retries": -1})", "options.retries", nullptr},
        {kDemoToml.c_str(), nullptr, R"({"retries": 101})", "options.retries", nullptr},
        {kDemoToml.c_str(), nullptr, R"({"run": 1})", "options.run", nullptr},
        {kDemoToml.c_str(), nullptr, R"({"dry": true})", "options.dry", nullptr},
        {kDemoToml.c_str(), nullptr, "{", "options", nullptr},
        {kDemoToml.c_str(), nullptr, R"({"run": true, "run": false})", "options",
         "options: line 1: \"run\" appears twice"},
        {kDemoToml.c_str(), nullptr, "{\"retries\": 1,\n\"retries\": 1}", "options",
         "options: line 2: \"retries\" appears twice"},
        {kDemoToml.c_str(), nullptr, deep, "options", "nested more than 64 deep"},
        {kDemoToml.c_str(), nullptr, "{\"run\": true}\n{}", "options",
         "options: line 2: syntax error"},
    };
    for (const Case& c : kCases) {
        // Cut short because the deeply nested case would otherwise put some 200000 characters into
        // a failure's trace.
        SCOPED_TRACE(c.options.substr(0, 40));
        const char* options = c.options.empty() ? kNone : c.options.c_str();
        nlohmann::json receipt = taken(ddspulse_program_load(c.text, c.format, "demo", options));
        EXPECT_EQ(receipt["ok"], false);
        ASSERT_EQ(receipt["problems"].size(), 1u) << receipt.dump();
        EXPECT_EQ(receipt["problems"][0]["where"], c.where);
        // The line field refers to the program text, so it stays null even where the message names
        // a line within the options.
        EXPECT_EQ(receipt["problems"][0]["line"], nullptr);
        if (c.words) {
            EXPECT_NE(receipt["problems"][0]["message"].get<std::string>().find(c.words),
                      std::string::npos)
                << receipt["problems"][0]["message"];
        }
        EXPECT_TRUE(recording_driver::writes().empty());
    }
    nlohmann::json check = taken(ddspulse_program_check(nullptr, nullptr, nullptr));
    EXPECT_EQ(check["problems"][0]["where"], "text");
    // Freeing null must be harmless, so that callers can free a result without testing it first.
    ddspulse_program_free(nullptr);
}

}  // namespace

namespace {

// File names are bytes: one that is not UTF-8 is written with its bad byte replaced, and the
// report is kept.
TEST(ProgramAbiNamesTest, ASourceNameThatIsNotUtf8KeepsTheReport) {
    // The byte 0xff never occurs in UTF-8, and JSON text has to be valid UTF-8, so the name cannot
    // be copied as it is. It appears as EF BF BD, the encoding of U+FFFD. Version 2 supplies a
    // problem whose message carries the name, and it is the only one reported although the rest of
    // the program is absent.
    nlohmann::json report = taken(ddspulse_program_check(
        "format = \"ddspulse-program\"\nversion = 2\n", "toml", "bad\xff.toml"));
    ASSERT_EQ(report["problems"].size(), 1u) << report.dump();
    EXPECT_EQ(report["problems"][0]["where"], "version");
    EXPECT_EQ(
        report["problems"][0]["message"].get<std::string>().rfind("bad\xEF\xBF\xBD.toml:2:", 0),
        0u);
}

}  // namespace

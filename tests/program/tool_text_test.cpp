// A report and a receipt from the C interface in the text ddspulse-load prints and writes, for a
// program that keeps the driver open (the Tango server): byte for byte the tool's.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "ddspulse/program.h"
#include "demo_program.h"
#include "recording_driver.h"
#include "test_files.h"
#include "test_processes.h"

namespace {

using program_test::kDemoToml;
using Json = nlohmann::ordered_json;

// Takes over the C string: it is copied, then handed back to ddspulse_program_free, so calls can
// be nested in an expression without a leak. A null fails the test but goes on as an empty string.
std::string text_of(char* text) {
    EXPECT_NE(text, nullptr);
    std::string out = text ? text : "";
    ddspulse_program_free(text);
    return out;
}

// Runs in the given folder, so demo.toml and receipt.json are found by their bare names. Standard
// error is dropped, and an exit status other than 0 fails the test without ending it.
std::string tool(const std::string& arguments, const std::filesystem::path& folder) {
    ddspulse_tests::CommandRun run = ddspulse_tests::run_command(
        "cd " + ddspulse_tests::shell_quoted(folder.string()) + " && env -u KXIODRV_TRACE " +
        ddspulse_tests::shell_quoted(DDSPULSE_LOAD_PROGRAM) + " " + arguments + " 2>/dev/null");
    EXPECT_EQ(run.status, 0) << arguments;
    return run.out;
}

class ToolTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The recorded calls are shared by the whole process; without the reset, the counts below
        // would include those of earlier tests.
        recording_driver::reset();
        ddspulse_tests::write_file(folder_.path() / "demo.toml", kDemoToml);
    }
    ddspulse_tests::TempFolder folder_{"tool-text"};
};

TEST_F(ToolTextTest, DryRunIsWhatCheckFormatJsonPrints) {
    // The name given here is the one the tool gets on its command line, so it cannot make the two
    // texts differ.
    std::string report = text_of(ddspulse_program_dry_run(kDemoToml.c_str(), nullptr, "demo.toml"));
    EXPECT_EQ(text_of(ddspulse_program_tool_text(report.c_str())),
              tool("--check --format json demo.toml", folder_.path()));
}

TEST_F(ToolTextTest, ToolReceiptIsWhatReceiptWritesBarTheClosingAndThePath) {
    std::string receipt = text_of(
        ddspulse_program_load(kDemoToml.c_str(), nullptr, "demo.toml", R"({"tool_receipt": 0})"));
    tool("--receipt receipt.json demo.toml", folder_.path());
    Json written = Json::parse(ddspulse_tests::read_file(folder_.path() / "receipt.json"));
    // The last step is removed by its position, so it must first be known to be the closing.
    ASSERT_EQ(written["steps"].back()["step"], "close_driver");
    written["steps"].erase(written["steps"].size() - 1);
    written.erase("source_path");
    // The ordered JSON type keeps the keys as the tool wrote them; a sorting one would break this
    // comparison of bytes.
    EXPECT_EQ(receipt, written.dump(2) + "\n");
    // The tool ran in a process of its own, so the one read recorded is the library's.
    EXPECT_EQ(recording_driver::reads().size(), 1u);
}

TEST_F(ToolTextTest, ToolReceiptOfAProgramWithErrorsReadsNoStatus) {
    Json receipt = Json::parse(
        text_of(ddspulse_program_load("format = 1", nullptr, nullptr, R"({"tool_receipt": -3})")));
    // The number given as tool_receipt comes back as the result of open_driver, here the only
    // step.
    EXPECT_EQ(receipt["steps"], Json::parse(R"([{"step": "open_driver", "result": -3}])"));
    EXPECT_TRUE(recording_driver::reads().empty());
    EXPECT_TRUE(recording_driver::writes().empty());
}

TEST_F(ToolTextTest, WhatIsNotAReportIsRefused) {
    for (const char* given : {"", "[1]", "{", "not json"}) {
        Json refused = Json::parse(text_of(ddspulse_program_tool_text(given)));
        EXPECT_EQ(refused["ok"], false) << given;
        EXPECT_EQ(refused["problems"][0]["where"], "report") << given;
    }
    // Nested 10^5 deep, the text crashed the caller (its stack) being written out again.
    std::string deep = "{\"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    // The brackets balance, so this is well-formed JSON, unlike the cut-off "{" above.
    Json too_deep = Json::parse(text_of(ddspulse_program_tool_text(deep.c_str())));
    EXPECT_EQ(too_deep["problems"][0]["where"], "report");
    Json refused = Json::parse(text_of(ddspulse_program_tool_text(nullptr)));
    EXPECT_EQ(refused["problems"][0]["where"], "report");
    Json bad = Json::parse(text_of(
        ddspulse_program_load(kDemoToml.c_str(), nullptr, nullptr, R"({"tool_receipt": "0"})")));
    // The quoted "0" is a string, not a number; the load is refused before any write.
    EXPECT_EQ(bad["problems"][0]["where"], "options.tool_receipt");
    EXPECT_TRUE(recording_driver::writes().empty());
}

}  // namespace

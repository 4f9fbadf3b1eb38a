// Shared helpers of the ddspulse-load tests: the tool run as a user runs it, against the board
// simulator, in a scratch folder of its own, and the trace it leaves.
#ifndef DDSPULSE_TESTS_LOAD_TEST_SUPPORT_H
#define DDSPULSE_TESTS_LOAD_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "test_files.h"
#include "test_processes.h"

namespace load_test {

struct ToolRun {
    int status;  // the exit status; -1 when the tool did not exit by itself
    std::string out;
    std::string err;
    std::string trace;  // empty when the simulator was never called
};

using ddspulse_tests::read_file;
using ddspulse_tests::run_command;
using ddspulse_tests::shell_quoted;
using ddspulse_tests::write_file;

// What ddspulse-load says of the built simulator: at --version, and on standard error at a load.
std::string simulator_line();
std::string simulator_load_warning();

// The kx_outp lines of a trace, in order.
std::vector<std::string> write_lines(const std::string& trace);

class LoadTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `text` to a file of that name in the scratch folder and returns its path.
    std::string program_file(const std::string& name, const std::string& text);

    // Runs ddspulse-load with the simulator tracing; `env` holds more NAME=VALUE settings.
    ToolRun load(const std::vector<std::string>& args, const std::vector<std::string>& env = {});
    // Runs ddspulse-inspect on a trace text with these options.
    ToolRun inspect(const std::string& trace, const std::vector<std::string>& args);

    std::filesystem::path dir_;

  private:
    std::unique_ptr<ddspulse_tests::TempFolder> scratch_;
    ToolRun run(const std::string& tool, const std::vector<std::string>& args,
                const std::vector<std::string>& env);
};

}  // namespace load_test

#endif

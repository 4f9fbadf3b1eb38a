// Shared helpers of the ddspulse-inspect tests: traces from text or from the recording
// driver, and the command line run in-process.
#ifndef DDSPULSE_TESTS_INSPECT_TEST_SUPPORT_H
#define DDSPULSE_TESTS_INSPECT_TEST_SUPPORT_H

#include <string>
#include <vector>

#include "board_contents.h"
#include "recording_driver.h"
#include "test_files.h"
#include "test_processes.h"
#include "trace_call.h"

namespace inspect_test {

using namespace ddspulse::inspect;

// The calls of a trace given as text; a test failure when it is not in the format.
std::vector<TraceCall> parse(const std::string& trace);

BoardContents decode(const std::string& trace, int port_base = 0x340);

// The driver opened at line 1, then every write the recording driver saw, as successful trace
// calls from line 2 on.
std::vector<TraceCall> recorded_calls();

// What those writes leave on a board at 0x340.
BoardContents decode_recorded();

// The kinds of the board's commands, in trace order.
std::vector<CommandKind> command_kinds(const BoardContents& contents);

using ddspulse_tests::read_file;

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

// Runs ddspulse-inspect in this process; args exclude the program name.
CliRun run_cli(const std::vector<std::string>& args, const std::string& input = "");

using ddspulse_tests::CommandRun;
using ddspulse_tests::run_command;

// A write line of the trace format: "kx_outp 0x0346 0x10 -> 0".
std::string write_line(int port, int value, int result = 0);

}  // namespace inspect_test

#endif

// Standard streams closed or full: ddspulse-load reports what it could not write or read with
// a failing exit status, and never lets the simulator's trace take a closed stream's number
// (where the tool's own lines would land in it).
#include "load_test_support.h"

namespace load_test {
namespace {

const std::string kDemo = std::string(DDSPULSE_EXAMPLES_DIR) + "/demo.toml";

struct StreamCase {
    const char* what;
    std::vector<std::string> args;
    const char* setting;       // of the simulator, or ""
    const char* redirections;  // of the tool's standard streams; "2>err" to read its messages
    int status;
    const char* says;  // in err, or "" when standard error is closed
    bool traced;       // whether the trace is to be the same as with every stream open
};

const StreamCase kCases[] = {
    {"output and error closed, a load that succeeds", {kDemo}, "", ">&- 2>&-", 1, "", true},
    {"error closed, a load that fails", {kDemo}, "KXIODRV_FAIL_AT=45", ">out 2>&-", 1, "", true},
    {"output closed",
     {kDemo},
     "",
     ">&- 2>err",
     1,
     "cannot write the status line to standard output: it is closed",
     true},
    {"output full",
     {kDemo},
     "",
     ">/dev/full 2>err",
     1,
     "cannot write the status line to standard output: No space left on device",
     true},
    {"input closed",
     {"-"},
     "",
     "<&- 2>err",
     2,
     "cannot read the program from standard input: it is closed",
     false},
    {"version to a full output",
     {"--version"},
     "",
     ">/dev/full 2>err",
     2,
     "cannot write to standard output: No space left on device",
     false},
};

class ClosedStreamsTest : public LoadTest {
  protected:
    // Runs the tool in the scratch folder with these redirections; its exit status.
    int run_with(const StreamCase& c) {
        std::string command = "cd '" + dir_.string() +
                              "' && env -u KXIODRV_FAIL_AT -u KXIODRV_FAIL_VALUE -u "
                              "KXIODRV_FAIL_STICKY -u KXIODRV_STATUS -u KXIODRV_OPEN_RESULT -u "
                              "KXIODRV_CLOSE_RESULT KXIODRV_TRACE=trace.txt " +
                              c.setting + " '" + DDSPULSE_LOAD_PROGRAM + "'";
        for (const std::string& arg : c.args) command += " '" + arg + "'";
        command += std::string(" ") + c.redirections + "; echo $?";
        std::string status = shell_output(command);
        EXPECT_FALSE(status.empty()) << command;
        return status.empty() ? -1 : std::stoi(status);
    }
};

TEST_F(ClosedStreamsTest, WhatCannotBeWrittenOrReadFailsAndTheTraceIsWhole) {
    for (const StreamCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // The same load with every stream open.
        ToolRun open_streams = load(
            c.args, *c.setting ? std::vector<std::string>{c.setting} : std::vector<std::string>{});
        std::filesystem::remove(dir_ / "trace.txt");
        std::filesystem::remove(dir_ / "err");
        EXPECT_EQ(run_with(c), c.status);
        std::string trace =
            std::filesystem::exists(dir_ / "trace.txt") ? read_file(dir_ / "trace.txt") : "";
        if (c.traced) {
            EXPECT_NE(open_streams.trace, "");
            EXPECT_EQ(trace, open_streams.trace);
        } else {
            EXPECT_EQ(trace, "") << "the driver was opened";
        }
        if (*c.says) {
            std::string err = read_file(dir_ / "err");
            EXPECT_NE(err.find(c.says), std::string::npos) << err;
        }
    }
}

}  // namespace
}  // namespace load_test

// Standard streams closed, full or gone: ddspulse-load reports what it could not write or read
// with a failing exit status, refuses a closed standard output before the driver is opened,
// and never lets the simulator's trace take a closed stream's number (where the tool's own
// lines would land in it).
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "load_test_support.h"

namespace load_test {
namespace {

const std::string kDemo = std::string(DDSPULSE_EXAMPLES_DIR) + "/demo.toml";

struct StreamCase {
    const char* what;
    std::vector<std::string> args;
    const char* setting;  // of the simulator, or ""
    // Of the tool's standard streams; "2>err" to read its messages. PIPE stands for the
    // writing end of a pipe whose reader has exited.
    const char* redirections;
    int status;
    const char* says;  // in err, or "" when standard error is closed
    bool traced;       // whether the trace is to be the same as with every stream open
    bool receipt;      // whether the tool is also asked for a receipt, which is then to be whole
};

const StreamCase kCases[] = {
    {"output and error closed", {kDemo}, "", ">&- 2>&-", 2, "", false, false},
    {"error closed, a load that fails",
     {kDemo},
     "KXIODRV_FAIL_AT=45",
     ">out 2>&-",
     1,
     "",
     true,
     false},
    {"output closed",
     {kDemo},
     "",
     ">&- 2>err",
     2,
     "standard output is closed, where the board's status goes; nothing was written and the "
     "driver was not opened",
     false,
     false},
    {"output a pipe whose reader has exited",
     {kDemo},
     "",
     "PIPE 2>err",
     1,
     "cannot write the status line to standard output: Broken pipe",
     true,
     true},
    {"output full",
     {kDemo},
     "",
     ">/dev/full 2>err",
     1,
     "cannot write the status line to standard output: No space left on device",
     true,
     false},
    {"input closed",
     {"-"},
     "",
     "<&- 2>err",
     2,
     "cannot read the program from standard input: it is closed",
     false,
     false},
    {"input a folder, whose read fails",
     {"-"},
     "",
     "<. 2>err",
     2,
     "cannot read the program from standard input: Is a directory",
     false,
     false},
    {"version to a full output",
     {"--version"},
     "",
     ">/dev/full 2>err",
     2,
     "cannot write to standard output: No space left on device",
     false,
     false},
};

class ClosedStreamsTest : public LoadTest {
  protected:
    // Runs the tool in the scratch folder with these redirections; its exit status.
    int run_with(const StreamCase& c) {
        std::string redirections = c.redirections;
        int pipe_ends[2] = {-1, -1};
        if (redirections.rfind("PIPE", 0) == 0) {
            // The shell's descriptor 9: the test's own is closed again once the tool has run.
            EXPECT_EQ(pipe(pipe_ends), 0);
            close(pipe_ends[0]);
            EXPECT_EQ(dup2(pipe_ends[1], 9), 9);
            close(pipe_ends[1]);
            redirections.replace(0, 4, ">&9");
        }
        std::string command = "cd '" + dir_.string() +
                              "' && env -u KXIODRV_FAIL_AT -u KXIODRV_FAIL_VALUE -u "
                              "KXIODRV_FAIL_STICKY -u KXIODRV_STATUS -u KXIODRV_OPEN_RESULT -u "
                              "KXIODRV_CLOSE_RESULT KXIODRV_TRACE=trace.txt " +
                              c.setting + " '" + DDSPULSE_LOAD_PROGRAM + "'";
        if (c.receipt) command += " --receipt r.json";
        for (const std::string& arg : c.args) command += " '" + arg + "'";
        command += " " + redirections + "; echo $?";
        std::string status = run_command(command).out;
        if (pipe_ends[1] >= 0) close(9);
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
        std::filesystem::remove(dir_ / "r.json");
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
        if (c.receipt) {
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
                names.push_back(entry.path().filename().string());
            }
            std::sort(names.begin(), names.end());
            EXPECT_EQ(names, (std::vector<std::string>{"err", "in", "out", "r.json", "trace.txt"}));
            nlohmann::json receipt =
                nlohmann::json::parse(read_file(dir_ / "r.json"), nullptr, false);
            EXPECT_TRUE(receipt.is_object() && receipt["ok"] == true) << read_file(dir_ / "r.json");
        }
    }
}

}  // namespace
}  // namespace load_test

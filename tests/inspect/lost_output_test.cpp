// ddspulse-inspect as a process whose standard streams are a full disk, closed or a folder:
// every output that does not reach its file, and an input that cannot be read, exit 2 with the
// reason, never 0 or 1.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "inspect_test_support.h"

namespace {

using namespace inspect_test;

struct LostOutputCase {
    const char* name;
    std::string arguments;     // before the trace
    std::string trace;         // a file name, or - with the input redirected
    std::string redirections;  // of the standard streams
    const char* says;          // on standard error; nullptr where it is what was lost
};

TEST(LostOutput, EveryOutputNotWrittenAndAnInputNotReadExit2WithTheReason) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
    const std::string golden = std::string("'") + DDSPULSE_GOLDEN_TRACE + "'";
    const LostOutputCase cases[] = {
        {"the listing to a full disk", "", golden, ">/dev/full",
         "cannot write the report to standard output: No space left on device"},
        {"the JSON report to a full disk", "--format json", golden, ">/dev/full",
         "cannot write the report to standard output: No space left on device"},
#ifdef DDSPULSE_INSPECT_WRITES_PROGRAMS
        {"a program file to a full disk", "--clock-mhz 100 --format program", golden, ">/dev/full",
         "cannot write the report to standard output: No space left on device"},
#endif
        {"the diagram of --svg - to a full disk", "--svg -", golden, ">/dev/full",
         "cannot write the diagram to standard output: No space left on device"},
        {"the listing of --svg - to a full standard error", "--svg -", golden,
         ">/dev/null 2>/dev/full", nullptr},
        {"an SVG file on a full disk", "--svg /dev/full", golden, ">/dev/null",
         "cannot write the SVG file \"/dev/full\": No space left on device"},
        {"standard output closed", "", golden, ">&-", "standard output is closed"},
        {"standard output closed with --svg -", "--svg -", golden, ">&-",
         "standard output is closed"},
        {"standard error closed with --svg -", "--svg -", golden, ">/dev/null 2>&-", nullptr},
        {"standard input closed", "", "-", "<&- >/dev/null",
         "cannot read the trace from standard input: standard input is closed"},
        {"standard input a folder", "", "-", "</ >/dev/null",
         "cannot read the trace from standard input: Is a directory"},
    };
    const ddspulse_tests::TempFolder scratch("ddspulse-inspect-lost-output");
    const std::string err_file = (scratch.path() / "err.txt").string();
    for (const LostOutputCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(err_file);
        std::string command = std::string("'") + DDSPULSE_INSPECT_PROGRAM + "' " + c.arguments +
                              " " + c.trace + " " + c.redirections;
        if (c.says != nullptr) command += " 2>'" + err_file + "'";
        int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << command << ": " << status;
        if (c.says != nullptr) {
            std::string err = read_file(err_file);
            EXPECT_NE(err.find(c.says), std::string::npos) << command << ":\n" << err;
        }
    }
}

}  // namespace

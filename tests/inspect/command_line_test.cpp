// The command line: options, standard input, exit statuses and messages.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "inspect_test_support.h"

namespace {

using namespace inspect_test;

std::string temp_file(const std::string& name, const std::string& content) {
    std::string path = ::testing::TempDir() + "ddspulse_inspect_cli_" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

TEST(CommandLine, HelpExplainsEveryOptionWithAnExample) {
    CliRun run = run_cli({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* text :
         {"--clock-mhz", "e.g. --clock-mhz 100", "--port-base", "e.g. --port-base 0x300",
          "--format", "e.g. --format json", "--svg", "e.g. --svg program.svg", "standard input",
          "Examples:", "ddspulse-inspect --clock-mhz 100 trace.txt", "Exit status"}) {
        EXPECT_NE(run.out.find(text), std::string::npos) << text << " in\n" << run.out;
    }
}

TEST(CommandLine, ReadsStandardInputForADash) {
    CliRun run = run_cli({"--clock-mhz", "100", "-"}, read_file(DDSPULSE_GOLDEN_TRACE));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Trace standard input: board at 0x0340, clock 100 MHz"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("6.25 MHz"), std::string::npos);
}

TEST(CommandLine, AMissingFileExits2WithItsName) {
    CliRun run = run_cli({"/nonexistent/trace.txt"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "ddspulse-inspect: cannot open the trace file \"/nonexistent/trace.txt\": No such "
              "file or directory\n");
    EXPECT_EQ(run.out, "");
}

TEST(CommandLine, ALineNotInTheFormatExits2WithFileAndLine) {
    std::string path = temp_file("bad.txt",
                                 "InitMorvix -> 0\nkx_outp 0x0340 0x00 -> 0\nkx_outp "
                                 "0x0342 0x4 -> 0\n");
    std::string svg = ::testing::TempDir() + "ddspulse_inspect_cli_unused.svg";
    std::remove(svg.c_str());
    CliRun run = run_cli({"--svg", svg, path});
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(std::filesystem::exists(svg)) << "the diagram was created for a bad trace";
    EXPECT_EQ(run.err.rfind("ddspulse-inspect: " + path + ":3: expected after the port", 0), 0u)
        << run.err;
    EXPECT_EQ(run.out, "");
    std::remove(path.c_str());
}

TEST(CommandLine, WarningsAreListedWithTheirLinesAndExit1) {
    const std::string trace =
        "InitMorvix -> 0\nkx_outp 0x0345 0x00 -> 0\nkx_outp 0x0346 0x10 -> 0\n"
        "kx_outp 0x0346 0x00 -> 0\n";
    CliRun run = run_cli({"-"}, trace);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Warnings: 2\n"
                           "  line 2: write to port 0x0345, offset 5, which the board does not "
                           "use: not applied\n"
                           "  lines 3-4: 2 writes to DATA with no load open, before any load is "
                           "opened: not applied\n"),
              std::string::npos)
        << run.out;
}

TEST(CommandLine, PortBaseInHexOrDecimal) {
    const std::string trace =
        "InitMorvix -> 0\nkx_outp 0x0300 0x00 -> 0\nkx_outp 0x0307 0x00 -> 0\n";
    for (const char* base : {"0x300", "768", "0X300"}) {
        CliRun run = run_cli({"--port-base", base, "-"}, trace);
        EXPECT_EQ(run.status, 0) << base << ": " << run.out << run.err;
        EXPECT_NE(run.out.find("board at 0x0300"), std::string::npos) << run.out;
    }
}

TEST(CommandLine, BadOptionsExit2) {
    const std::vector<std::vector<std::string>> cases = {
        {"--port-base", "0x10000", "-"},
        {"--port-base", "-1", "-"},
        {"--port-base", "0x", "-"},
        {"--port-base", "12ab", "-"},
        {"--port-base", "", "-"},
        {"--port-base", "0x0x340", "-"},
        {"--port-base", "0X0x340", "-"},
        {"--port-base", "0x+340", "-"},
        {"--port-base", "0x 340", "-"},
        {"--port-base", " 832", "-"},
        {"--port-base", "832\t", "-"},
        {"--port-base", "0x340h", "-"},
        {"--port-base", "0x100000000000000340", "-"},
        {"--port-base", "99999999999999999999", "-"},
        {"--clock-mhz", "0", "-"},
        {"--clock-mhz", "-100", "-"},
        {"--clock-mhz", "fast", "-"},
        {"--format", "xml", "-"},
        {"--no-such-option", "-"},
        {},
    };
    for (const auto& args : cases) {
        CliRun run = run_cli(args, "InitMorvix -> 0\n");
        std::string shown;
        for (const std::string& a : args) shown += a + " ";
        EXPECT_EQ(run.status, 2) << shown;
        EXPECT_FALSE(run.err.empty()) << shown;
        EXPECT_EQ(run.out.find("Trace "), std::string::npos) << shown;
    }
}

TEST(CommandLine, ClocksOutsideWhatABoardCanHaveExit2NamingTheRange) {
    for (const char* mhz : {"1e-300", "0.0009", "1000001", "1e300", "inf", "nan"}) {
        CliRun run = run_cli({"--clock-mhz", mhz, "-"}, "InitMorvix -> 0\n");
        EXPECT_EQ(run.status, 2) << mhz;
        EXPECT_NE(run.err.find("from 0.001 to 1000000"), std::string::npos) << mhz << run.err;
        EXPECT_EQ(run.out, "") << mhz;
    }
    for (const char* mhz : {"0.001", "1e6"}) {
        CliRun run = run_cli({"--clock-mhz", mhz, "-"}, read_file(DDSPULSE_GOLDEN_TRACE));
        EXPECT_EQ(run.status, 0) << mhz << run.err;
    }
}

TEST(CommandLine, AnSvgThatCannotBeCreatedExits2BeforeAnyReport) {
    CliRun run = run_cli({"--svg", "/nonexistent/dir/p.svg", "-"}, "InitMorvix -> 0\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot create the SVG file \"/nonexistent/dir/p.svg\""),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
}

TEST(CommandLine, TheInstalledProgramRunsAsAProcess) {
    std::string command = std::string("'") + DDSPULSE_INSPECT_PROGRAM + "' --clock-mhz 100 - < '" +
                          DDSPULSE_GOLDEN_TRACE + "'";
    CommandRun run = run_command(command);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
    EXPECT_NE(run.out.find("total 3000000000 ns (3 s)"), std::string::npos) << run.out;

    int missing = std::system(
        (std::string("'") + DDSPULSE_INSPECT_PROGRAM + "' /nonexistent/trace.txt 2>/dev/null")
            .c_str());
    EXPECT_TRUE(WIFEXITED(missing) && WEXITSTATUS(missing) == 2) << missing;
}

}  // namespace

// The command line: options, standard input, exit statuses and messages.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "inspect_test_support.h"
#include "listing.h"
#include "number_format.h"
#include "number_spellings.h"

namespace {

using namespace inspect_test;

// This process's scratch folder, removed as it ends.
std::string scratch_path(const std::string& name) {
    // The folder is built on the first call and shared by all later ones, so two tests that use
    // the same name get the same path. As a function-local static it lives until the process
    // exits, which keeps every returned path usable throughout the run.
    static const ddspulse_tests::TempFolder folder("ddspulse-inspect-cli");
    return (folder.path() / name).string();
}

// The stream is a temporary that closes at the end of its own statement, so the content is on disk
// before the path is returned. An existing file of that name is overwritten, and binary mode keeps
// the bytes exactly as given.
std::string temp_file(const std::string& name, const std::string& content) {
    std::string path = scratch_path(name);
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
    // The second argument of run_cli is what the program reads as its standard input; the dash
    // makes it the trace.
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
    // The whole of standard error is compared, so any extra line would fail the test. The reason
    // at the end is the system's own text for a file that does not exist.
    EXPECT_EQ(run.err,
              "ddspulse-inspect: cannot open the trace file \"/nonexistent/trace.txt\": No such "
              "file or directory\n");
    EXPECT_EQ(run.out, "");
}

TEST(CommandLine, ALineNotInTheFormatExits2WithFileAndLine) {
    std::string path = temp_file("bad.txt",
                                 "InitMorvix -> 0\nkx_outp 0x0340 0x00 -> 0\nkx_outp "
                                 "0x0342 0x4 -> 0\n");
    std::string svg = scratch_path("unused.svg");
    // A file left under this name would make the existence check below fail for the wrong reason.
    std::remove(svg.c_str());
    CliRun run = run_cli({"--svg", svg, path});
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(std::filesystem::exists(svg)) << "the diagram was created for a bad trace";
    // Searching backwards from position 0 can only match at the very start, so this checks a
    // prefix: the program's name, the path and the line number must come first.
    EXPECT_EQ(run.err.rfind("ddspulse-inspect: " + path + ":3: expected after the port", 0), 0u)
        << run.err;
    EXPECT_EQ(run.out, "");
    std::remove(path.c_str());
}

TEST(CommandLine, WarningsAreListedWithTheirLinesAndExit1) {
    // Port 0x0345 is 0x0340 + 5, the offset named in the first warning. The two writes to 0x0346
    // follow each other and are reported as one entry, so three writes that are not applied give a
    // count of 2.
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
    // The writes go to offsets 0 and 7 from base 0x0300. Decimal 768 is 3 * 256, the same base as
    // 0x300, so all three spellings must give the same heading and a run without warnings.
    const std::string trace =
        "InitMorvix -> 0\nkx_outp 0x0300 0x00 -> 0\nkx_outp 0x0307 0x00 -> 0\n";
    for (const char* base : {"0x300", "768", "0X300"}) {
        CliRun run = run_cli({"--port-base", base, "-"}, trace);
        EXPECT_EQ(run.status, 0) << base << ": " << run.out << run.err;
        EXPECT_NE(run.out.find("board at 0x0300"), std::string::npos) << run.out;
    }
}

TEST(CommandLine, BadOptionsExit2) {
    // 0x10000 is one past the largest 16-bit port. The doubled prefixes, inner signs and blanks
    // are forms that strtoul would take once a prefix is stripped, and the long hex value has
    // 0x340 in its low 64 bits, so a reader that wraps would accept it. The empty list checks that
    // a call without arguments is an error too.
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
        // The input is a valid trace, so status 2 can only come from the options.
        CliRun run = run_cli(args, "InitMorvix -> 0\n");
        std::string shown;
        for (const std::string& a : args) shown += a + " ";
        EXPECT_EQ(run.status, 2) << shown;
        EXPECT_FALSE(run.err.empty()) << shown;
        EXPECT_EQ(run.out.find("Trace "), std::string::npos) << shown;
    }
}

TEST(CommandLine, ClocksOutsideWhatABoardCanHaveExit2NamingTheRange) {
    // 0.0009 and 1000001 lie just outside the two ends of the range. Every comparison with nan is
    // false, so a check that only asks "too low or too high" would let it through. A negative
    // clock must get the same range message, not one about its sign.
    for (const char* mhz : {"1e-300", "0.0009", "1000001", "1e300", "inf", "nan", "-100"}) {
        CliRun run = run_cli({"--clock-mhz", mhz, "-"}, "InitMorvix -> 0\n");
        EXPECT_EQ(run.status, 2) << mhz;
        EXPECT_NE(run.err.find("from 0.001 to 1000000"), std::string::npos) << mhz << run.err;
        EXPECT_EQ(run.err.find("minus sign"), std::string::npos) << mhz << run.err;
        EXPECT_EQ(run.out, "") << mhz;
    }
    // Both ends belong to the range, so the exact limits are accepted.
    for (const char* mhz : {"0.001", "1e6"}) {
        CliRun run = run_cli({"--clock-mhz", mhz, "-"}, read_file(DDSPULSE_GOLDEN_TRACE));
        EXPECT_EQ(run.status, 0) << mhz << run.err;
    }
}

// A clock in Hz is refused as one, and one that could be Hz is decoded with a warning.
TEST(CommandLine, ClocksThatLookLikeHzAreSaidToLookSo) {
    // 1e8 is 100 MHz written in Hz. Read as MHz it is above the limit of 1000000, so it is
    // refused, with the hint placed before the range.
    CliRun refused = run_cli({"--clock-mhz", "1e8", "-"}, "InitMorvix -> 0\n");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("\"1e8\" is not a clock: in Hz? --clock-mhz is in MHz: the clock "
                               "must be a number of MHz from 0.001 to 1000000"),
              std::string::npos)
        << refused.err;
    std::string trace = read_file(DDSPULSE_GOLDEN_TRACE);
    // 2000 is within the accepted range but above 1000, so the run goes on. This warning goes to
    // standard error and leaves the status at 0, unlike warnings about the trace, which give 1.
    // Exactly 1000 gives no warning, as the last check shows.
    CliRun warned = run_cli({"--clock-mhz", "2000", "-"}, trace);
    EXPECT_EQ(warned.status, 0) << warned.err;
    EXPECT_EQ(warned.err,
              "ddspulse-inspect: warning: --clock-mhz 2000: in Hz? --clock-mhz is in "
              "MHz: a board's clock above 1000 MHz is rare\n");
    EXPECT_EQ(run_cli({"--clock-mhz", "1000", "-"}, trace).err, "");
}

TEST(CommandLine, AnSvgThatCannotBeCreatedExits2BeforeAnyReport) {
    // The parent folder does not exist, so the file cannot be created, while the trace itself is
    // good. Empty output shows that the failure is found before any of the report is written.
    CliRun run = run_cli({"--svg", "/nonexistent/dir/p.svg", "-"}, "InitMorvix -> 0\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot create the SVG file \"/nonexistent/dir/p.svg\""),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
}

TEST(CommandLine, TheInstalledProgramRunsAsAProcess) {
    // The paths are in single quotes because a shell runs this command. The status that comes back
    // is a wait status, not an exit code, hence the WIFEXITED and WEXITSTATUS pair.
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

namespace {

using namespace inspect_test;

// A copy of the golden trace in a folder of its own, with the names a user might reach it by.
class TraceFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The sub folder must exist for the spelling "/sub/../trace.txt" to resolve.
        std::filesystem::create_directories(dir + "/sub");
        trace = dir + "/trace.txt";
        golden = read_file(DDSPULSE_GOLDEN_TRACE);
        std::ofstream(trace, std::ios::binary) << golden;
    }
    // Members are initialised in the order they are declared, so scratch_ must stay above dir,
    // which takes its path. GoogleTest makes a new fixture object for each test, so no test sees
    // another's changes to the trace.
    ddspulse_tests::TempFolder scratch_{"ddspulse-inspect-trace"};
    std::string dir = scratch_.path().string();
    std::string trace;
    // The content as first written, kept in memory so that a test can tell whether the file on
    // disk was changed.
    std::string golden;
};

TEST_F(TraceFileTest, AnOutputThatIsTheTraceIsRefusedAndTheTraceKept) {
    std::filesystem::create_symlink(trace, dir + "/link.txt");
    std::filesystem::create_hard_link(trace, dir + "/hard.txt");
    // These are five ways to name one file. Tidying the path settles the dotted ones and following
    // links settles the symbolic one, but the hard link is an equal name that only the file's
    // identity can match.
    for (const std::string& svg : {trace, dir + "/sub/../trace.txt", dir + "/./trace.txt",
                                   dir + "/link.txt", dir + "/hard.txt"}) {
        SCOPED_TRACE(svg);
        CliRun run = run_cli({"--svg", svg, trace});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("is the trace file itself"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        // Opening the trace for writing would already have emptied it, so an error message alone
        // would not prove that it was kept.
        EXPECT_EQ(read_file(trace), golden);
    }
}

TEST_F(TraceFileTest, StandardOutputThatIsTheTraceIsRefusedAndTheTraceKept) {
    std::string program = std::string("'") + DDSPULSE_INSPECT_PROGRAM + "'";
    struct Case {
        std::string command;
        int status;
    };
    // The appending redirect matters: with a plain ">" the shell would empty the trace before the
    // program started. In the third case the trace arrives on standard input, so no trace path is
    // given to compare with the SVG name. The last case shows that an ordinary file beside the
    // trace is still accepted.
    const Case cases[] = {
        {program + " '" + trace + "' >> '" + trace + "' 2>/dev/null", 2},
        {program + " - < '" + trace + "' >> '" + trace + "' 2>/dev/null", 2},
        {program + " --svg '" + trace + "' - < '" + trace + "' >/dev/null 2>&1", 2},
        {program + " '" + trace + "' > '" + dir + "/report.txt'", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        int status = std::system(c.command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status;
        EXPECT_EQ(read_file(trace), golden);
    }
}

// A file name that is not UTF-8 still gives one valid JSON document, the byte replaced.
TEST_F(TraceFileTest, ATraceNameThatIsNotUtf8StaysValidJson) {
    // The byte 0xff never occurs in UTF-8. The hex escape ends at the "n", which is not a hex
    // digit.
    std::string named = dir + "/bad\xffname.txt";
    std::filesystem::copy_file(trace, named);
    CliRun run = run_cli({"--format", "json", named});
    EXPECT_EQ(run.status, 0) << run.err;
    // This is an ASSERT because parse on the next line would throw on invalid text.
    ASSERT_TRUE(nlohmann::json::accept(run.out)) << run.out.substr(0, 200);
    EXPECT_EQ(nlohmann::json::parse(run.out)["trace"], dir + "/bad\ufffdname.txt");
}

TEST_F(TraceFileTest, TheDiagramIsCreatedOnlyAfterTheTraceWasReadWhole) {
    std::string svg = dir + "/program.svg";
    // The earlier content is the marker: creating the diagram before the bad last line is reached
    // would wipe it.
    std::ofstream(svg) << "an earlier diagram";
    std::ofstream(trace, std::ios::app) << "not a driver call\n";
    CliRun run = run_cli({"--svg", svg, trace});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(read_file(svg), "an earlier diagram");
}

TEST(CommandLine, SvgDashWritesTheDiagramToStandardOutputAndTheListingToStandardError) {
    // The first dash is the value of --svg and the last one is the trace. With standard output
    // taken by the diagram, the listing must appear on standard error, byte for byte the same as
    // the golden one.
    CliRun run =
        run_cli({"--clock-mhz", "100", "--svg", "-", "-"}, read_file(DDSPULSE_GOLDEN_TRACE));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("<?xml", 0), 0u) << run.out.substr(0, 80);
    EXPECT_NE(run.out.find("</svg>\n"), std::string::npos);
    EXPECT_EQ(run.err, read_file(DDSPULSE_GOLDEN_LISTING));

    // The JSON report and the diagram would both need standard output, so the pair is refused and
    // nothing is written there.
    CliRun json = run_cli({"--svg", "-", "--format", "json", "-"}, "InitMorvix -> 0\n");
    EXPECT_EQ(json.status, 2);
    EXPECT_NE(json.err.find("--svg - writes the diagram to standard output"), std::string::npos)
        << json.err;
    EXPECT_EQ(json.out, "");
}

TEST(CommandLine, VersionIsTheProjects) {
    CliRun run = run_cli({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string("ddspulse-inspect ") + DDSPULSE_PROJECT_VERSION +
                           "\ndriver: none (this program opens no driver)\n");
}

// Every warning is in the JSON report; the listing shows the first ones and says how many more.
TEST(CommandLine, TheListingCapsItsWarningsAndJsonKeepsThemAll) {
    std::string trace = "InitMorvix -> 0\n";
    // Going 7 over the cap fixes the number in the "and 7 more" line, whatever the cap is.
    const std::size_t warnings = kListedWarnings + 7;
    for (std::size_t n = 0; n < warnings; ++n) {
        // Without the write to 0x340 in between, the writes to 0x345 would form one run and be
        // reported as a single warning.
        trace += write_line(0x345, 0) + "\n" + write_line(0x340, 0) + "\n";  // a halt ends a run
    }
    CliRun listing = run_cli({"-"}, trace);
    EXPECT_EQ(listing.status, 1);
    EXPECT_NE(listing.out.find("Warnings: " + std::to_string(warnings) + "\n"), std::string::npos);
    EXPECT_NE(listing.out.find("  ... and 7 more, not shown here: --format json lists every "
                               "warning\n"),
              std::string::npos)
        << listing.out;
    std::size_t shown = 0;
    // Each match sets the position and the increment steps past its first character, so the next
    // search finds the following one. Every listed warning holds this text once, which makes the
    // count the number of entries shown.
    for (std::size_t at = 0; (at = listing.out.find(", offset 5,", at)) != std::string::npos;
         ++at) {
        ++shown;
    }
    EXPECT_EQ(shown, kListedWarnings);
    CliRun json = run_cli({"--format", "json", "-"}, trace);
    EXPECT_EQ(nlohmann::json::parse(json.out)["warnings"].size(), warnings);
}

// The same spellings as every other reader of these numbers, through the tool's options.
TEST(CommandLine, NumbersFollowTheProjectsRules) {
    const std::string trace = read_file(DDSPULSE_GOLDEN_TRACE);
    for (const auto& s : ddspulse_tests::kPortBaseSpellings) {
        SCOPED_TRACE(std::string("--port-base ") + s.text);
        CliRun run = run_cli({"--port-base", s.text, "-"}, trace);
        if (s.accepted) {
            char heading[64];
            // The base is padded to four digits, so 0x300 is looked for as "0x0300", and the comma
            // stops a match on the start of a longer number.
            std::snprintf(heading, sizeof heading, "board at 0x%04x,", s.base);
            // Not 2, rather than 0: with a base other than the trace's own, writes can fall
            // outside what the board uses, and those warnings give status 1.
            EXPECT_NE(run.status, 2) << run.err;
            EXPECT_NE(run.out.find(heading), std::string::npos) << run.out;
        } else {
            EXPECT_EQ(run.status, 2);
            EXPECT_NE(run.err.find("is not a port base"), std::string::npos) << run.err;
        }
    }
    for (const auto& s : ddspulse_tests::kRealNumberSpellings) {
        SCOPED_TRACE(std::string("--clock-mhz ") + s.text);
        CliRun run = run_cli({"--clock-mhz", s.text, "-"}, trace);
        // A number can be spelled correctly and still be no clock: 0.0009 reads well but is below
        // 0.001, so status 2 is expected for it as well.
        bool in_range = s.accepted && s.value >= 0.001 && s.value <= 1e6;
        EXPECT_EQ(run.status, in_range ? 0 : 2) << run.err;
        if (in_range) {
            EXPECT_NE(run.out.find("clock " + decimal(s.value) + " MHz"), std::string::npos);
        }
    }
    for (const auto& s : ddspulse_tests::kWholeNumberSpellings) {
        for (const char* option : {"--from", "--to"}) {
            SCOPED_TRACE(std::string(option) + " " + s.text);
            // Each option is given without the other, so one end of the span must be enough. The
            // diagram goes to /dev/null because only the status matters here.
            CliRun run = run_cli({option, s.text, "--svg", "/dev/null", "-"}, trace);
            // A negative whole number may be an accepted spelling, but it is refused for either
            // end.
            EXPECT_EQ(run.status, s.accepted && s.value >= 0 ? 0 : 2) << run.err;
        }
    }
}

}  // namespace

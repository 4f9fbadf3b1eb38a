// ddspulse-load --check --vcd and --vcd-bits: the decoder's waveform of the program beside the
// dry run, written to a file or to standard output, never over the program, and not at all for
// a program that fails its check.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ddspulse/decoder.h"
#include "load_cli.h"
#include "standard_streams.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

using ddspulse_tests::read_file;

// One run of the tool inside the test's own process: status is what run_load returned, not the
// exit status of a process, and out and err are all that its two output streams took in.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// Calls run_load as main would, but on string streams, with nothing to read on standard input. The
// closed bits are handed on as they are: they tell the tool that a stream is closed although its
// string stream here still works. With failing_err, the error stream itself refuses what is
// written.
ToolRun run(std::vector<std::string> args, unsigned closed = 0, bool failing_err = false) {
    std::vector<const char*> argv = {"ddspulse-load"};
    // The pointers borrow the strings of args, which is held by value and so outlives the call.
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::istringstream in;
    std::ostringstream out, err;
    // Set before the run, so that the first message is already lost; err in the result is then
    // empty.
    if (failing_err) err.setstate(std::ios::badbit);
    int status =
        ddspulse::load::run_load(static_cast<int>(argv.size()), argv.data(), in, out, err, closed);
    return {status, out.str(), err.str()};
}

// The callback through which the decoder hands over its text piece by piece; context is the
// address of the string in decoder_vcd that collects the pieces.
int append_output(void* context, const char* bytes, std::size_t length) {
    static_cast<std::string*>(context)->append(bytes, length);
    return 0;
}

// What the decoder's C interface makes of the program, titled as the tool titles it.
std::string decoder_vcd(const std::string& path, const char* form) {
    std::string text = read_file(path);
    std::string out;
    const char* options[] = {"form", form, nullptr};
    // The result of the call is not looked at here, so a decoder that wrote nothing shows as an
    // empty string, which the caller has to rule out. The path serves as the title and must be
    // spelled just as the tool is given it, or the two texts differ.
    ddspulse_decoder_program_vcd(text.data(), text.size(), nullptr, path.c_str(), options,
                                 append_output, &out, nullptr, nullptr);
    return out;
}

// Each test gets a fresh folder with its own copy of the demo program, so one that aims the
// waveform at the program never touches the shared example. The listing is that of a dry run
// without a waveform, to compare the others with.
class DryRunWaveformTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::copy_file(std::string(DDSPULSE_EXAMPLES_DIR) + "/demo.toml", program);
        listing = run({"--check", program}).out;
    }
    // The order of these members matters: dir is taken from scratch_, and both paths from dir, as
    // the members are initialised in the order of their declaration.
    ddspulse_tests::TempFolder scratch_{"ddspulse-load-vcd"};
    fs::path dir = scratch_.path();
    std::string program = (dir / "demo.toml").string();
    std::string vcd = (dir / "demo.vcd").string();
    std::string listing;
};

TEST_F(DryRunWaveformTest, TheWaveformIsTheDecodersBesideTheDryRun) {
    for (auto [option, form] : {std::pair{"--vcd", "vcd"}, std::pair{"--vcd-bits", "vcd-bits"}}) {
        SCOPED_TRACE(option);
        ToolRun r = run({"--check", option, vcd, program});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, listing);
        EXPECT_EQ(r.err, "");
        std::string expected = decoder_vcd(program, form);
        // An empty text would match an empty file, so the comparison below would prove nothing
        // without this.
        ASSERT_NE(expected, "");
        EXPECT_EQ(read_file(vcd), expected);
        // To standard output, the dry run goes to standard error.
        ToolRun out = run({"--check", option, "-", program});
        EXPECT_EQ(out.status, 0) << out.err;
        EXPECT_EQ(out.out, expected);
        EXPECT_EQ(out.err, listing);
    }
    // The last pass of the loop left the --vcd-bits waveform in this file, so the run also has to
    // replace what a file already holds.
    ToolRun json = run({"--check", "--format", "json", "--vcd", vcd, program});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out, run({"--check", "--format", "json", program}).out);
    EXPECT_EQ(read_file(vcd), decoder_vcd(program, "vcd"));
}

TEST_F(DryRunWaveformTest, TheOptionsAreRefusedWhereTheyCannotBeMet) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {"without --check", {"--vcd", vcd, program}, "--vcd requires --check"},
        {"both forms", {"--check", "--vcd", vcd, "--vcd-bits", vcd, program}, "excludes"},
        {"no file name", {"--check", "--vcd", "", program}, "the waveform needs a file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun r = run(c.args);
        EXPECT_EQ(r.status, ddspulse::load::kExitRefused);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The file is new to this test and no case may create it, so one left by an earlier case
        // would fail the later ones too.
        EXPECT_FALSE(fs::exists(vcd));
    }
}

// However the program is reached, the waveform is not written over it.
TEST_F(DryRunWaveformTest, AWaveformThatIsTheProgramIsRefusedAndTheProgramKept) {
    std::string text = read_file(program);
    fs::create_symlink(program, dir / "link.toml");
    fs::create_hard_link(program, dir / "hard.toml");
    fs::create_directory(dir / "sub");
    // Four names for one file: as given, through a folder and back, by symbolic link and by hard
    // link. Resolving the path settles the first three, but a hard link is a path of its own, and
    // only the identity of the file gives it away.
    for (const fs::path& name : {fs::path(program), dir / "sub" / ".." / "demo.toml",
                                 dir / "link.toml", dir / "hard.toml"}) {
        SCOPED_TRACE(name.string());
        ToolRun r = run({"--check", "--vcd", name.string(), program});
        EXPECT_EQ(r.status, ddspulse::load::kExitRefused);
        EXPECT_NE(r.err.find("is the program file itself"), std::string::npos) << r.err;
        // The refusal comes before the dry run is printed, so no listing suggests that the command
        // did its work.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read_file(program), text);
    }
}

TEST_F(DryRunWaveformTest, NoWaveformIsWrittenWhereItCannotBeOrForAFailedCheck) {
    // The folder "none" does not exist, so the file cannot be created, and the dry run is held
    // back with it.
    ToolRun folder = run({"--check", "--vcd", (dir / "none" / "demo.vcd").string(), program});
    EXPECT_EQ(folder.status, ddspulse::load::kExitRefused);
    EXPECT_NE(folder.err.find("cannot create the VCD file"), std::string::npos) << folder.err;
    EXPECT_EQ(folder.out, "");

    std::string bad = (dir / "bad.toml").string();
    // The stream is a temporary, closed at the end of this statement, so the whole program is in
    // the file before the tool reads it. The negative clock is what the check has to reject.
    std::ofstream(bad) << "format = \"ddspulse-program\"\nversion = 1\n[board]\nclock_mhz = -5\n";
    ToolRun failed = run({"--check", "--vcd", vcd, bad});
    EXPECT_EQ(failed.status, ddspulse::load::kExitRefused);
    EXPECT_NE(failed.err.find("clock_mhz"), std::string::npos) << failed.err;
    EXPECT_FALSE(fs::exists(vcd));
}

// With --vcd - the dry run goes to standard error: where it cannot get there, the exit status
// says so, as where standard output fails for the dry run.
TEST_F(DryRunWaveformTest, ADryRunLostOnStandardErrorIsAFailure) {
    // Two ways to lose the listing: here the stream would take it but is declared closed, and
    // below it is declared open but fails when written to.
    ToolRun closed = run({"--check", "--vcd", "-", program}, ddspulse::tools::kStandardErrorClosed);
    EXPECT_NE(closed.status, 0);
    ToolRun failing = run({"--check", "--vcd", "-", program}, 0, true);
    EXPECT_NE(failing.status, 0);
}

}  // namespace

// The example programs load the demonstration's configuration, write for write, as a user runs
// ddspulse-load against the board simulator.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "ddspulse/board.h"

#include "load_test_support.h"

namespace load_test {
namespace {

// Held without a closing slash: the names added to it begin with one.
const std::string kExamples = DDSPULSE_EXAMPLES_DIR;

std::string golden() {
    return read_file(DDSPULSE_GOLDEN_TRACE);
}

// The whole trace is compared here, not just its write lines, so the other driver calls it records
// and their order have to agree as well. Standard error may hold the simulator's warning and
// nothing else.
TEST_F(LoadTest, ExampleProgramsInBothFormatsWriteTheGoldenTrace) {
    for (const char* example : {"/demo.toml", "/demo.json"}) {
        SCOPED_TRACE(example);
        ToolRun run = load({kExamples + example});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "status: 0\n");
        EXPECT_EQ(run.err, simulator_load_warning());
        EXPECT_EQ(run.trace, golden());
    }
}

TEST_F(LoadTest, StandardInputIsReadForADash) {
    for (const char* example : {"/demo.toml", "/demo.json"}) {
        SCOPED_TRACE(example);
        // load gives the tool the file "in" of the scratch folder as its standard input. A dash
        // has no file extension, so the tool must tell TOML from JSON by the text alone.
        write_file(dir_ / "in", read_file(kExamples + example));
        ToolRun run = load({"-"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.trace, golden());
    }
}

TEST_F(LoadTest, RunAddsTheRunSequenceAfterTheLoad) {
    ToolRun run = load({"--run", kExamples + "/demo.toml"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Only the writes are compared, since the run sequence goes in after the last write of the
    // load and before whatever the trace records at its end. The demo's 71 writes and these six
    // make 77.
    std::vector<std::string> writes = write_lines(run.trace);
    std::vector<std::string> expected = write_lines(golden());
    for (const char* line :
         {"kx_outp 0x0340 0x00 -> 0", "kx_outp 0x0342 0xff -> 0", "kx_outp 0x0343 0xff -> 0",
          "kx_outp 0x0344 0xff -> 0", "kx_outp 0x0347 0x00 -> 0", "kx_outp 0x0341 0x00 -> 0"}) {
        expected.push_back(line);
    }
    EXPECT_EQ(writes, expected);
}

TEST_F(LoadTest, DryRunOpensNoDriverAndCountsTheWrites) {
    ToolRun listing = load({"--check", kExamples + "/demo.toml"});
    EXPECT_EQ(listing.status, 0) << listing.err;
    EXPECT_EQ(listing.err, "") << "a dry run drives no board: nothing to warn of";
    EXPECT_EQ(listing.trace, "") << "the dry run called the driver";
    // The word is the frequency as a fraction of the 100 MHz clock, in units of 1/2^32: 6.25 / 100
    // is 1/16, and 2^32 / 16 is 0x10000000.
    EXPECT_NE(listing.out.find("0x10000000  6.25 MHz"), std::string::npos) << listing.out;
    EXPECT_NE(listing.out.find("Bus writes: 71"), std::string::npos) << listing.out;

    ToolRun json = load({"--check", "--format", "json", kExamples + "/demo.json"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.trace, "");
    nlohmann::json report = nlohmann::json::parse(json.out);
    EXPECT_EQ(report["ok"], true);
    EXPECT_EQ(report["board"]["writes"], 71);
    EXPECT_EQ(report["board"]["instructions"][2]["operand_given"], 0);
    EXPECT_EQ(report["board"]["instructions"][1]["opcode_word_hex"], "0x000008");
    EXPECT_EQ(report["board"]["phase_bank_b"][1]["word_hex"], "0x80000000");
    // Three seconds, in nanoseconds.
    EXPECT_EQ(report["board"]["total_ns"], 3e9);
}

// The exit status is the driver's close result, as the demonstration's; a driver that does not
// open is given nothing.
TEST_F(LoadTest, ExitStatusFollowsTheDriver) {
    std::string demo = kExamples + "/demo.toml";
    // The load itself succeeds here, so the status line is still printed, and only closing the
    // driver decides the exit status.
    ToolRun closed = load({demo}, {"KXIODRV_CLOSE_RESULT=3"});
    EXPECT_EQ(closed.status, 3);
    EXPECT_EQ(closed.out, "status: 0\n");
    ToolRun status = load({demo}, {"KXIODRV_STATUS=167"});
    EXPECT_EQ(status.out, "status: 167\n");
    // Unlike the close result, the open result does not become the exit status: 9 gives 1, and the
    // number appears in the message only. The writes are counted, rather than the trace expected
    // empty, because the attempt to open may leave a line of its own.
    ToolRun unopened = load({demo}, {"KXIODRV_OPEN_RESULT=9"});
    EXPECT_EQ(unopened.status, 1);
    EXPECT_EQ(write_lines(unopened.trace).size(), 0u);
    EXPECT_NE(unopened.err.find("the driver did not open (result 9)"), std::string::npos)
        << unopened.err;
    // A code of the drivers' is given with its meaning.
    ToolRun refused = load({demo}, {"KXIODRV_OPEN_RESULT=-3"});
    EXPECT_NE(refused.err.find("the driver did not open (result -3: no permission for the ports "
                               "(neither root nor CAP_SYS_RAWIO)): nothing was loaded"),
              std::string::npos)
        << refused.err;
}

TEST_F(LoadTest, ReceiptRecordsTheLoad) {
    std::string receipt = (dir_ / "receipt.json").string();
    ToolRun run = load({"--receipt", receipt, kExamples + "/demo.toml"});
    ASSERT_EQ(run.status, 0) << run.err;
    nlohmann::json r = nlohmann::json::parse(read_file(receipt));
    EXPECT_EQ(r["ok"], true);
    // The source is kept as it was given on the command line, while source_path has links and dots
    // resolved, so that it still names the file when read from another folder.
    EXPECT_EQ(r["source"], kExamples + "/demo.toml");
    EXPECT_EQ(r["source_path"],
              std::filesystem::weakly_canonical(kExamples + "/demo.toml").string());
    std::string sum = run_command("sha256sum '" + kExamples + "/demo.toml'").out;
    // An independent program works out the digest. Its line starts with the 64 hexadecimal digits,
    // followed by the file name, which is cut off here.
    EXPECT_EQ(r["sha256"], sum.substr(0, 64)) << "sha256sum says " << sum;
    // The two counts agree because nothing failed or was sent again: one tells what was written,
    // the other what the program needs.
    EXPECT_EQ(r["writes"], 71);
    EXPECT_EQ(r["planned_writes"], 71);
    EXPECT_EQ(r["failure"], nullptr);
    EXPECT_EQ(r["frequency_registers"][0]["requested_mhz"], 6.25);
    EXPECT_EQ(r["frequency_registers"][0]["word_hex"], "0x10000000");
    // This is 99,999,997, three less than the 100,000,000 clock periods that one second has at 100
    // MHz.
    EXPECT_EQ(r["instructions"][0]["length_word_hex"], "0x05f5e0fd");
    std::vector<std::string> steps;
    // The step names are joined with the memory they load, where they have one, so that a single
    // comparison checks which steps there are, their order and the order of the memories.
    for (const auto& step : r["steps"]) {
        EXPECT_EQ(step["result"], 0) << step.dump();
        steps.push_back(step["step"].get<std::string>() +
                        (step.contains("memory") ? " " + step["memory"].get<std::string>() : ""));
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"open_driver", "load frequency_registers",
                                               "load phase_bank_a", "load phase_bank_b",
                                               "load instructions", "end_load", "read_status",
                                               "close_driver"}));
}

// The receipt's instructions are written one by one into its text: the whole is still its JSON
// indented by two, with every instruction, none, or null where the program gives none.
TEST_F(LoadTest, TheReceiptIsItsJsonIndentedByTwo) {
    std::string demo = read_file(kExamples + "/demo.toml");
    // All that comes before the first instruction, which leaves a program that still sets the
    // registers but says nothing of instructions.
    std::string registers_only = demo.substr(0, demo.find("[[instructions]]"));
    struct Case {
        const char* what;
        std::string text;
        nlohmann::ordered_json instructions;  // their count, or null
    };
    const Case kCases[] = {
        {"the demo", demo, 3},
        {"no instruction", "instructions = []\n" + registers_only, 0},
        {"no instruction memory", registers_only, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::string receipt = (dir_ / "r.json").string();
        ToolRun run = load({"--receipt", receipt, program_file("p.toml", c.text)});
        ASSERT_EQ(run.status, 0) << run.err;
        std::string text = read_file(receipt);
        // The ordered type keeps the keys as they stand in the file. The plain one would sort
        // them, and the text dumped below would differ from a receipt that is right.
        nlohmann::ordered_json r = nlohmann::ordered_json::parse(text);
        EXPECT_EQ(text, r.dump(2) + "\n");
        const nlohmann::ordered_json& instructions = r["instructions"];
        // A null is compared as it is, not by its size: the size of a null is 0, just like that of
        // an empty list, and the last two cases could not be told apart.
        EXPECT_EQ(
            instructions.is_null() ? instructions : nlohmann::ordered_json(instructions.size()),
            c.instructions);
    }
}

// The program's bytes are let go of before its check: the receipt's digest is still of all of
// them, read from a file, from standard input redirected from one, or through a pipe, in as
// many reads as the system gives them.
TEST_F(LoadTest, TheReceiptsDigestIsOfTheWholeProgramHoweverItIsRead) {
    std::string text = read_file(kExamples + "/demo.toml");
    // Comments change nothing in what is loaded but add 1500 lines of 103 bytes, or 154,500 bytes.
    // That is more than the 65,536 a Linux pipe holds by default, so the program cannot come
    // through the pipe in one piece. The letter changes from line to line, so that a piece lost or
    // out of place shows in the digest.
    for (int line = 0; line < 1500; ++line) text += "# " + std::string(100, 'a' + line % 26) + "\n";
    std::string program = program_file("long.toml", text);
    std::string sum = run_command("sha256sum " + shell_quoted(program)).out.substr(0, 64);
    // One way for the same bytes to reach the tool: the argument it is given, and what must be set
    // up in the scratch folder beforehand.
    struct Way {
        const char* what;
        std::string given;
        const char* before;  // a shell command run first, in dir_
    };
    const Way kWays[] = {
        {"a file", program, "true"},
        {"standard input from a file", "-", "cp long.toml in"},
        {"standard input through a pipe", "-",
         "rm -f in && mkfifo in && (cat long.toml >in &) >writer.log"},
    };
    // The receipt of the first way, which the others are compared with.
    std::optional<nlohmann::json> first;
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.what);
        ASSERT_EQ(run_command("cd " + shell_quoted(dir_.string()) + " && " + way.before).status, 0);
        std::string receipt = (dir_ / "r.json").string();
        ToolRun run = load({"--receipt", receipt, way.given});
        ASSERT_EQ(run.status, 0) << run.err;
        nlohmann::json r = nlohmann::json::parse(read_file(receipt));
        EXPECT_EQ(r["sha256"], sum);
        // These two tell how the program was given and so differ between a file and standard
        // input. Everything else in the receipt must be the same for the same bytes.
        r.erase("source");
        r.erase("source_path");
        if (!first) first = r;
        EXPECT_EQ(r, *first);
    }
}

}  // namespace
}  // namespace load_test

namespace load_test {
namespace {

// The driver serves the ports from KXIODRV_PORT_BASE: the tool sets it to the program's port
// base, and loads nothing when it names another.
TEST_F(LoadTest, DriverPortBaseFollowsTheProgram) {
    std::string text = read_file(kExamples + "/demo.toml");
    // The 17 characters are the length of the text looked for. If the example no longer had that
    // text, replace would throw, so the test cannot go on with a program that was never moved.
    text.replace(text.find("port_base = 0x340"), 17, "port_base = 0x300");
    std::string moved = program_file("moved.toml", text);
    ToolRun run = load({moved});
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(write_lines(run.trace).size(), 71u);
    EXPECT_EQ(write_lines(run.trace)[0], "kx_outp 0x0300 0x00 -> 0");
    // The setting is compared as a number, not as text: 768 is 0x300 in decimal, and both agree
    // with the program.
    for (const char* setting : {"KXIODRV_PORT_BASE=0x300", "KXIODRV_PORT_BASE=768"}) {
        EXPECT_EQ(load({moved}, {setting}).status, 0) << setting;
    }
    ToolRun other = load({moved}, {"KXIODRV_PORT_BASE=0x340"});
    EXPECT_EQ(other.status, 2);
    EXPECT_NE(other.err.find("KXIODRV_PORT_BASE=0x340 puts the driver at another port base than "
                             "the program's board at 0x300: nothing was written"),
              std::string::npos)
        << other.err;
    // An empty trace shows that the driver was not even opened, which is more than the message
    // promises.
    EXPECT_EQ(other.trace, "");
}

}  // namespace
}  // namespace load_test

namespace load_test {
namespace {

TEST_F(LoadTest, CommandLineMistakesAreRefusedBeforeTheDriver) {
    std::string demo = kExamples + "/demo.toml";
    // The tool is told to write a receipt over this program, so a copy is used and the example
    // stays out of reach. The hard link gives the copy a second name that no comparison of paths
    // would match.
    std::string copy = program_file("copy.toml", read_file(demo));
    std::filesystem::create_hard_link(copy, dir_ / "linked.toml");
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // Each case is known by a fragment of its message, so that the test fails when the right
    // status is given for the wrong reason. The first is a valid format that is refused because
    // only --check takes one.
    const Case kCases[] = {
        {{"--format", "json", demo}, "--format"},
        {{"--check", "--format", "yaml", demo}, "--format"},
        {{"--speed", demo}, "--speed"},
        {{}, "program"},
        {{(dir_ / "missing.toml").string()}, "cannot open the program"},
        {{"--receipt", (dir_ / "no" / "receipt.json").string(), demo}, "cannot create the receipt"},
        {{dir_.string()}, "it is a folder"},
        {{"--receipt", copy, copy}, "is the program itself"},
        {{"--receipt", (dir_ / "linked.toml").string(), copy}, "is the program itself"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.says);
        ToolRun run = load(c.args);
        // Status 2 means refused before anything was done, as against 1 for a driver that did not
        // open.
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.trace, "");
    }
    // Neither a refused receipt nor a refused load touches the program.
    EXPECT_EQ(read_file(copy), read_file(demo));
    ToolRun version = load({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "ddspulse-load 1.0.0, board library 1.0.0\n" + simulator_line() + "\n");
}

}  // namespace
}  // namespace load_test

namespace load_test {
namespace {

// A dry run that cannot reach standard output does not pass for one that did.
TEST_F(LoadTest, ADryRunThatCannotBeWrittenFails) {
    for (const char* format : {"listing", "json"}) {
        SCOPED_TRACE(format);
        // Writing to /dev/full fails as on a full disk. Standard error is sent there too, after
        // standard output, so the only text that comes back is the exit status printed by echo,
        // which run_command could not otherwise tell from its own.
        std::string command = std::string("'") + DDSPULSE_LOAD_PROGRAM + "' --check --format " +
                              format + " '" + kExamples + "/demo.toml' > /dev/full 2>&1; echo $?";
        EXPECT_EQ(run_command(command).out, "2\n");
    }
}

}  // namespace
}  // namespace load_test

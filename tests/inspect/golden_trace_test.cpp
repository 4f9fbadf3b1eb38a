// The demonstration's golden trace, decoded: what the board holds after the demo ran; and the
// JSON report, which only these tests parse.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "inspect_test_support.h"
#include "program_timing.h"

namespace {

using namespace inspect_test;

// GoogleTest builds a new fixture for every test, so each one decodes the golden trace afresh and
// none sees another's changes.
class GoldenTraceTest : public ::testing::Test {
  protected:
    // Decodes at the default port base 0x340. A trace that does not parse is reported as a failure
    // by parse(), and the tests then see the contents of an empty trace.
    void SetUp() override { contents = decode(read_file(DDSPULSE_GOLDEN_TRACE)); }
    BoardContents contents;
};

TEST_F(GoldenTraceTest, FrequencyRegistersHold6Point25MHzAt100MHz) {
    // Asserted because a loop over an empty list would pass without checking anything.
    ASSERT_EQ(contents.frequency.size(), 2u);
    for (const RegisterEntry& r : contents.frequency) {
        EXPECT_EQ(r.word, 0x10000000u);
        // The word is a fraction of the clock in units of 1/2^32: 0x10000000 / 2^32 = 1/16, and
        // 100 MHz / 16 = 6.25 MHz. These values are exact in a double, so plain equality will do.
        EXPECT_EQ(frequency_mhz(r.word, 100.0), 6.25);
    }
}

TEST_F(GoldenTraceTest, PhaseBanksHold0And90And0And180Degrees) {
    // Both sizes are asserted because the lines below index the banks.
    ASSERT_EQ(contents.phase_a.size(), 2u);
    ASSERT_EQ(contents.phase_b.size(), 2u);
    EXPECT_EQ(phase_degrees(contents.phase_a[0].word), 0.0);
    // A full turn is 2^32, so 0x40000000 is a quarter turn, 90 degrees, and 0x80000000 is half a
    // turn, 180.
    EXPECT_EQ(phase_degrees(contents.phase_a[1].word), 90.0);
    EXPECT_EQ(phase_degrees(contents.phase_b[0].word), 0.0);
    EXPECT_EQ(phase_degrees(contents.phase_b[1].word), 180.0);
}

TEST_F(GoldenTraceTest, ThreeInstructionsOfOneSecondEach) {
    // Holds only what differs between the instructions; what they share is checked as constants in
    // the loop.
    struct Expected {
        bool channels;
        int flags;
        int opcode;
    };
    // One bool serves both channels, which are switched together here. 511 is 0x1ff, all nine flag
    // bits set.
    const Expected expected[] = {{true, 511, 0}, {false, 0, 8}, {true, 0, 6}};
    ASSERT_EQ(contents.instructions.size(), 3u);
    for (std::size_t n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        InstructionFields f = instruction_fields(contents.instructions[n].word);
        EXPECT_EQ(f.frequency_register, 0);
        EXPECT_EQ(f.phase_a_register, 1);
        EXPECT_EQ(f.phase_b_register, 0);
        EXPECT_EQ(f.channel_a, expected[n].channels);
        EXPECT_EQ(f.channel_b, expected[n].channels);
        EXPECT_EQ(f.flags, expected[n].flags);
        EXPECT_EQ(f.opcode, expected[n].opcode);
        EXPECT_EQ(f.operand_given, 0);  // the third carries the number of the first
        // The length word is three less than the cycles the instruction lasts: 99999997 stands for
        // 100000000 cycles.
        EXPECT_EQ(contents.instructions[n].word.length, 99999997u);
        // At 100 MHz a cycle takes 10 ns, so 100000000 cycles take 1e9 ns, one second.
        EXPECT_EQ(duration_ns(f.cycles, 100.0), 1e9);
    }
    // Each instruction counts once, in program order: 3 x 100000000 cycles are 3e9 ns. The opcodes
    // are not followed.
    EXPECT_EQ(duration_ns(total_cycles(contents), 100.0), 3e9);
}

TEST_F(GoldenTraceTest, CommandsInOrderAndNoWarnings) {
    // Four loads are opened but only one is ended: the next opening follows directly on the three
    // before it. A decoder that expected an end for each would give another list.
    const std::vector<CommandKind> expected = {
        CommandKind::DriverOpened, CommandKind::LoadOpened,  CommandKind::LoadOpened,
        CommandKind::LoadOpened,   CommandKind::LoadOpened,  CommandKind::LoadEnded,
        CommandKind::StatusRead,   CommandKind::DriverClosed};
    EXPECT_EQ(command_kinds(contents), expected);
    EXPECT_EQ(contents.commands[1].memory, Memory::Frequency);
    EXPECT_EQ(contents.commands[4].memory, Memory::Instructions);
    EXPECT_EQ(contents.commands[4].line, 38);
    EXPECT_EQ(contents.commands[5].line, 72);
    // The status is read at the board's base port, offset 0.
    EXPECT_EQ(contents.commands[6].port, 0x340);
    EXPECT_TRUE(contents.warnings.empty());
}

TEST(GoldenTraceListing, ShowsTheConfigurationInMHzDegreesAndNs) {
    CliRun run = run_cli({"--clock-mhz", "100", DDSPULSE_GOLDEN_TRACE});
    EXPECT_EQ(run.status, 0) << run.err;
    // Each entry is one piece to be found somewhere in the listing; literals without a comma
    // between them join into one. Spaces count, so a changed column width fails, but the order of
    // the pieces is not checked here.
    const char* const lines[] = {
        "Frequency registers: 2 words\n"
        "  reg  word        frequency\n"
        "    0  0x10000000  6.25 MHz\n"
        "    1  0x10000000  6.25 MHz\n",
        "Phase bank A: 2 words\n"
        "  reg  word        phase\n"
        "    0  0x00000000  0 degrees\n"
        "    1  0x40000000  90 degrees\n",
        "Phase bank B: 2 words\n"
        "  reg  word        phase\n"
        "    0  0x00000000  0 degrees\n"
        "    1  0x80000000  180 degrees\n",
        "   0     0        1        0  on      on      0x1ff       0               0              0"
        "  99999997  1000000000 ns\n",
        "   1     0        1        0  off     off     0x000       8               0              0"
        "  99999997  1000000000 ns\n",
        "   2     0        1        0  on      on      0x000       6               0              0"
        "  99999997  1000000000 ns\n",
        "  total 3000000000 ns (3 s) in program order\n",
        "  lines 38-41  load of the instruction memory opened\n",
        "  line 72      load ended\n",
        "  line 73      status read at 0x0340: 0\n",
        "Warnings: none\n",
    };
    for (const char* expected : lines)
        EXPECT_NE(run.out.find(expected), std::string::npos) << "missing:\n"
                                                             << expected << "\nin:\n"
                                                             << run.out;
}

// The whole report of a trace, byte for byte: a key dropped, renamed or moved, or a column
// changed, fails here. The hostile trace holds a few of each flood of lines the library never
// writes (failed writes, refused and foreign status reads, openings that fit no memory or are
// cut short, foreign ports, a halt between every two of them), so that every warning's wording
// and the joining of runs are pinned too.
TEST(GoldenTraceReports, AreExactlyTheGoldenFiles) {
    // status is the exit status expected: 0 for the golden trace, 1 for the hostile one, whose
    // reports carry warnings.
    struct Case {
        const char* trace;
        std::vector<std::string> args;
        int status;
        const char* golden;
    };
    // Every case reads its trace from standard input, "-". The heading then says "standard input"
    // instead of a path, which would differ between machines and spoil a comparison by bytes.
    const Case cases[] = {
        {DDSPULSE_GOLDEN_TRACE, {"--clock-mhz", "100", "-"}, 0, DDSPULSE_GOLDEN_LISTING},
        {DDSPULSE_GOLDEN_TRACE,
         {"--clock-mhz", "100", "--format", "json", "-"},
         0,
         DDSPULSE_GOLDEN_REPORT},
        {DDSPULSE_HOSTILE_TRACE, {"--clock-mhz", "100", "-"}, 1, DDSPULSE_HOSTILE_LISTING},
        {DDSPULSE_HOSTILE_TRACE,
         {"--clock-mhz", "100", "--format", "json", "-"},
         1,
         DDSPULSE_HOSTILE_REPORT},
#ifdef DDSPULSE_INSPECT_WRITES_PROGRAMS
        {DDSPULSE_GOLDEN_TRACE,
         {"--clock-mhz", "100", "--format", "program", "-"},
         0,
         DDSPULSE_GOLDEN_PROGRAM},
        {DDSPULSE_HOSTILE_TRACE,
         {"--clock-mhz", "100", "--format", "program", "-"},
         1,
         DDSPULSE_HOSTILE_PROGRAM},
#endif
    };
    for (const Case& c : cases) {
        // Named after the golden file because the same trace serves several cases.
        SCOPED_TRACE(c.golden);
        CliRun run = run_cli(c.args, read_file(c.trace));
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, read_file(c.golden));
    }
}

TEST(GoldenTraceListing, WithoutAClockShowsFractionsAndCycles) {
    CliRun run = run_cli({DDSPULSE_GOLDEN_TRACE});
    // Without a clock the frequency stays a fraction of it, 0x10000000 / 2^32 = 0.0625, and
    // durations stay in cycles.
    EXPECT_NE(run.out.find("    0  0x10000000  0.0625\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  99999997  100000000\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("total 300000000 cycles"), std::string::npos) << run.out;
    // No line may end in ns, since a time cannot be known without a clock.
    EXPECT_EQ(run.out.find(" ns\n"), std::string::npos) << run.out;
}

TEST(GoldenTraceJson, CarriesTheSameContent) {
    CliRun run = run_cli({"--clock-mhz", "100", "--format", "json", DDSPULSE_GOLDEN_TRACE});
    ASSERT_EQ(run.status, 0) << run.err;
    // parse() throws on text that is not JSON, which GoogleTest reports as a failure of this test.
    nlohmann::json doc = nlohmann::json::parse(run.out);
    // The library compares numbers by value, so it does not matter here whether the report writes
    // 100 or 100.0.
    EXPECT_EQ(doc["clock_mhz"], 100.0);
    EXPECT_EQ(doc["port_base"], 0x340);
    EXPECT_EQ(doc["frequency_registers"][1]["mhz"], 6.25);
    EXPECT_EQ(doc["frequency_registers"][1]["word_hex"], "0x10000000");
    EXPECT_EQ(doc["phase_bank_a"][1]["degrees"], 90.0);
    EXPECT_EQ(doc["phase_bank_b"][1]["degrees"], 180.0);
    // The word comes twice, as a number and as hex text. Its top bit is set, so the number must be
    // read as unsigned.
    EXPECT_EQ(doc["phase_bank_b"][1]["word"], 0x80000000u);
    const nlohmann::json& first = doc["instructions"][0];
    EXPECT_EQ(first["control_word_hex"], "0x0101ff");
    EXPECT_EQ(first["flags"], 511);
    EXPECT_EQ(first["channel_a"], true);
    EXPECT_EQ(first["duration_ns"], 1e9);
    const nlohmann::json& last = doc["instructions"][2];
    EXPECT_EQ(last["opcode"], 6);
    EXPECT_EQ(last["operand_given"], 0);
    // Two instructions of 1e9 ns each run before the third, so it starts at 2e9.
    EXPECT_EQ(last["start_ns"], 2e9);
    EXPECT_EQ(doc["total_ns"], 3e9);
    // The same positions as in the decoded contents: 4 is the load of the instruction memory, 6
    // the status read.
    EXPECT_EQ(doc["commands"][4]["command"], "load_opened");
    EXPECT_EQ(doc["commands"][4]["memory"], "instructions");
    EXPECT_EQ(doc["commands"][6]["command"], "status_read");
    EXPECT_TRUE(doc["warnings"].empty());
}

TEST(GoldenTraceJson, WithoutAClockTimesAndMHzAreNull) {
    CliRun run = run_cli({"--format", "json", DDSPULSE_GOLDEN_TRACE});
    nlohmann::json doc = nlohmann::json::parse(run.out);
    EXPECT_TRUE(doc["clock_mhz"].is_null());
    EXPECT_TRUE(doc["frequency_registers"][0]["mhz"].is_null());
    // The fraction and the cycle count need no clock, so they keep their values where MHz and ns
    // are null.
    EXPECT_EQ(doc["frequency_registers"][0]["fraction_of_clock"], 0.0625);
    EXPECT_TRUE(doc["instructions"][0]["duration_ns"].is_null());
    EXPECT_EQ(doc["total_cycles"], 300000000);
}

TEST(TraceJson, WarningsCarryTheirLinesAndMessages) {
    const std::string trace =
        "InitMorvix -> 0\nkx_outp 0x0345 0x00 -> 0\nkx_outp 0x0346 0x10 -> 0\n"
        "kx_outp 0x0346 0x00 -> 0\n";
    CliRun run = run_cli({"--format", "json", "-"}, trace);
    EXPECT_EQ(run.status, 1);
    nlohmann::json warnings = nlohmann::json::parse(run.out)["warnings"];
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[1]["line"], 3);
    EXPECT_EQ(warnings[1]["last_line"], 4);
    // The offset is the port less the default base: 0x0345 - 0x0340 = 5.
    EXPECT_EQ(warnings[0]["message"],
              "write to port 0x0345, offset 5, which the board does not use: not applied");
}

// Which memories a trace opened loads of, whether or not it wrote them any words.
TEST(TraceReports, ShowEveryMemoryWhoseLoadWasOpenedAndNoOther) {
    auto opening = [](int target, int word_bytes) {
        return write_line(0x340, 0) + "\n" + write_line(0x342, word_bytes) + "\n" +
               write_line(0x343, target) + "\n" + write_line(0x344, 0) + "\n";
    };
    const std::string load_end = write_line(0x347, 0) + "\n";
    const std::string open = "InitMorvix -> 0\n";
    // The listing is compared whole, so a section for a memory that was never opened fails just as
    // a missing one does.
    struct Case {
        const char* name;
        std::string trace;
        int status;
        const char* listing;  // after the heading line
        std::vector<std::string> memories_loaded;
    };
    // An empty trace is decoded but warned about, hence status 1; openings without data are not,
    // hence 0. In the last case the JSON names the instructions first although phase bank B was
    // opened first, so its list does not follow the trace's order.
    const Case cases[] = {
        {"no calls",
         "",
         1,
         "\nNo load was opened: the board holds nothing from this trace.\n"
         "\nBoard commands: 0\n"
         "\nWarnings: 1\n"
         "  trace: the trace holds no driver call: there is nothing to decode\n",
         {}},
        {"an opening then LOAD_END with no data",
         open + opening(1, 4) + load_end,
         0,
         "\nFrequency registers: 0 words\n"
         "\nBoard commands: 3\n"
         "  trace      command\n"
         "  line 1     driver opened, result 0\n"
         "  lines 2-5  load of the frequency registers opened\n"
         "  line 6     load ended\n"
         "\nWarnings: none\n",
         {"frequency_registers"}},
        {"openings of phase bank B and the instruction memory with no data",
         open + opening(3, 4) + load_end + opening(0, 10) + load_end,
         0,
         "\nPhase bank B: 0 words\n"
         "\nInstructions: 0\n"
         "\nBoard commands: 5\n"
         "  trace       command\n"
         "  line 1      driver opened, result 0\n"
         "  lines 2-5   load of phase bank B opened\n"
         "  line 6      load ended\n"
         "  lines 7-10  load of the instruction memory opened\n"
         "  line 11     load ended\n"
         "\nWarnings: none\n",
         {"instructions", "phase_bank_b"}},
    };
    // Common to all cases, since each reads standard input and gives neither a clock nor a port
    // base.
    const std::string heading =
        "Trace standard input: board at 0x0340, clock not given (--clock-mhz shows MHz and ns)\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliRun listing = run_cli({"-"}, c.trace);
        EXPECT_EQ(listing.status, c.status) << listing.err;
        EXPECT_EQ(listing.out, heading + c.listing);
        CliRun json = run_cli({"--format", "json", "-"}, c.trace);
        EXPECT_EQ(json.status, c.status) << json.err;
        nlohmann::json loaded = nlohmann::json::parse(json.out)["memories_loaded"];
        // An empty vector becomes an empty JSON array, so with no load opened the key must still
        // hold a list and not null.
        EXPECT_EQ(loaded, nlohmann::json(c.memories_loaded));
    }
}

}  // namespace

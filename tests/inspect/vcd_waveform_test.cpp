// The waveform (VCD): the golden trace's and the demonstration program's whole, the timescale
// each clock gets, what changes at each instruction's start, and the refusals of the tool and
// the C interface.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "ddspulse/decoder.h"
#include "inspect_test_support.h"
#include "instruction_args.h"
#include "vcd_waveform.h"

namespace {

using namespace inspect_test;

std::string vcd_of(const BoardContents& contents, VcdVectors vectors = VcdVectors::Whole,
                   const std::string& name = "test trace", double clock_mhz = 100.0) {
    std::ostringstream out;
    write_vcd(out, contents, {name, clock_mhz}, vectors);
    return out.str();
}

// The value changes after the declarations: "#0", "$dumpvars", "1!", ...
std::vector<std::string> changes(const std::string& vcd) {
    std::istringstream in(vcd.substr(vcd.find("$enddefinitions $end\n") + 21));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines between "#time" and the next time.
std::vector<std::string> changes_at(const std::string& vcd, const std::string& time) {
    std::vector<std::string> all = changes(vcd);
    std::vector<std::string> at;
    bool in = false;
    for (const std::string& line : all) {
        if (line[0] == '#') {
            in = line == time;
        } else if (in && line[0] != '$') {
            at.push_back(line);
        }
    }
    return at;
}

int append_output(void* context, const char* bytes, std::size_t length) {
    static_cast<std::string*>(context)->append(bytes, length);
    return 0;
}

int add_message(void* context, const char* bytes, std::size_t length) {
    static_cast<std::vector<std::string>*>(context)->emplace_back(bytes, length);
    return 0;
}

struct Made {
    int status = 0;
    std::string out;
    std::vector<std::string> messages;
};

Made program_vcd(const std::string& text, const char* source_name,
                 std::vector<const char*> options = {}) {
    Made made;
    options.push_back(nullptr);
    made.status =
        ddspulse_decoder_program_vcd(text.data(), text.size(), nullptr, source_name, options.data(),
                                     append_output, &made.out, add_message, &made.messages);
    return made;
}

const std::string kGoldenDir =
    std::string(DDSPULSE_GOLDEN_TRACE).substr(0, std::string(DDSPULSE_GOLDEN_TRACE).rfind('/') + 1);

TEST(VcdGoldenTest, TheGoldenTraceInBothFormsIsItsGoldenWaveform) {
    BoardContents contents = decode(read_file(DDSPULSE_GOLDEN_TRACE));
    EXPECT_EQ(vcd_of(contents, VcdVectors::Whole, "demo_trace.txt"),
              read_file(kGoldenDir + "demo_waveform.vcd"));
    EXPECT_EQ(vcd_of(contents, VcdVectors::Bits, "demo_trace.txt"),
              read_file(kGoldenDir + "demo_waveform_bits.vcd"));
}

TEST(VcdGoldenTest, TheDemonstrationProgramIsItsGoldenWaveform) {
    Made made = program_vcd(read_file(DDSPULSE_DEMO_PROGRAM), "demo.toml");
    EXPECT_EQ(made.status, DDSPULSE_DECODER_DECODED);
    EXPECT_EQ(made.messages, std::vector<std::string>{});
    EXPECT_EQ(made.out, read_file(kGoldenDir + "demo_program_waveform.vcd"));
}

// The tool and the C interface give the writer's bytes for either form, the trace named as
// given.
TEST(VcdGoldenTest, TheToolAndTheCInterfaceWriteTheSameWaveform) {
    BoardContents contents = decode(read_file(DDSPULSE_GOLDEN_TRACE));
    for (auto [form, vectors] :
         {std::pair{"vcd", VcdVectors::Whole}, std::pair{"vcd-bits", VcdVectors::Bits}}) {
        SCOPED_TRACE(form);
        std::string expected = vcd_of(contents, vectors, DDSPULSE_GOLDEN_TRACE);
        CliRun run = run_cli({"--clock-mhz", "100", "--format", form, DDSPULSE_GOLDEN_TRACE});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, expected);
        std::string out;
        const char* options[] = {"clock-mhz", "100", nullptr};
        EXPECT_EQ(ddspulse_decoder_trace(DDSPULSE_GOLDEN_TRACE, form, options, append_output, &out,
                                         nullptr, nullptr),
                  DDSPULSE_DECODER_DECODED);
        EXPECT_EQ(out, expected);
    }
}

TEST(VcdTimescaleTest, EachClockGetsTheCoarsestTimescaleItsPeriodIsAWholeNumberOf) {
    struct Case {
        double clock_mhz;
        std::uint64_t total_cycles;
        const char* timescale;
        double units_per_cycle;
        bool exact;
    };
    const Case cases[] = {
        {100, 3, "10 ns", 1, true},
        {62.5, 3, "1 ns", 16, true},
        {1000000, 3, "1 ps", 1, true},
        {0.001, 3, "1 ms", 1, true},
        {0.128, 3, "100 ps", 78125, true},
        {250, 3, "1 ns", 4, true},
        {0.0001, 3, "10 ms", 1, true},  // below the tools' clocks: the writer's own range
        // 30.0003... ns is no whole number of any timescale: the finest, rounded.
        {33.333, 1000, "1 fs", 1e9 / 33.333, false},
        // 2^50 cycles of 10 ns at 1 fs would pass 2^53: the times stay exact at 10 ns.
        {100, std::uint64_t{1} << 50, "10 ns", 1, true},
        // ... and where no exact timescale is there, the finest whose times stay below 2^53.
        {33.333, std::uint64_t{1} << 40, "10 ps", 1e5 / 33.333, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.clock_mhz) + " MHz, " + std::to_string(c.total_cycles));
        VcdTimescale t = vcd_timescale(c.clock_mhz, c.total_cycles);
        EXPECT_EQ(vcd_timescale_text(t.exponent), c.timescale);
        EXPECT_DOUBLE_EQ(t.units_per_cycle, c.units_per_cycle);
        EXPECT_EQ(t.exact, c.exact);
    }
}

class VcdChangesTest : public BoardTest {
  protected:
    // The instructions at 100 MHz, after two frequency registers and one phase register in each
    // bank.
    BoardContents program(const std::vector<Instruction>& instructions) {
        board_set_clock_mhz(100.0);
        board_begin_load(TARGET_FREQUENCY);
        board_load_frequency(6.25);
        board_load_frequency(12.5);
        board_begin_load(TARGET_PHASE_A);
        board_load_phase(90);
        board_begin_load(TARGET_PHASE_B);
        board_load_phase(180);
        board_begin_load(TARGET_INSTRUCTIONS);
        for (const Instruction& i : instructions) load_instruction(i);
        board_end_load();
        return decode_recorded();
    }
};

// At each start only what differs from the instruction before is written; the instruction
// number's vector is as wide as the last number needs.
TEST_F(VcdChangesTest, EachStartWritesWhatChangedAndNothingElse) {
    BoardContents contents = program({{0, 0, 1, 0, 1, 0, 0, 0, 100},
                                      {0, 0, 1, 0, 1, 0, 0, 0, 200},
                                      {1, 0, 0, 0, 1, 0x204, 0, 0, 50},
                                      {1, 0, 0, 0, 1, 0x204, 0, 0, 50},
                                      {0, 0, 1, 0, 1, 0, 0, 0, 50}});
    std::string vcd = vcd_of(contents);
    EXPECT_NE(vcd.find("$var wire 3 0 instruction [2:0] $end"), std::string::npos) << vcd;
    EXPECT_EQ(changes_at(vcd, "#10"), std::vector<std::string>{"b1 0"});
    EXPECT_EQ(changes_at(vcd, "#30"),
              (std::vector<std::string>{"0!", "1%", "1,", "b1 -", "b10 0", "r12.5 1"}));
    EXPECT_EQ(changes_at(vcd, "#35"), std::vector<std::string>{"b11 0"});
    EXPECT_EQ(changes_at(vcd, "#40"),
              (std::vector<std::string>{"1!", "0%", "0,", "b0 -", "b100 0", "r6.25 1"}));
    // The end of the last instruction, with nothing after it.
    EXPECT_EQ(changes(vcd).back(), "#45");
}

// In bits every vector is its wires, bit 0 first, and the wire of the instruction number's bit 0
// changes at every start.
TEST_F(VcdChangesTest, InBitsEveryVectorIsItsWires) {
    BoardContents contents = program({{0, 0, 1, 0, 1, 0, 0, 0, 100},
                                      {0, 0, 1, 0, 1, 0, 0, 0, 100},
                                      {3, 0, 1, 0, 1, 0, 0, 0, 100}});
    std::string vcd = vcd_of(contents, VcdVectors::Bits);
    EXPECT_NE(vcd.find("$var wire 1 - frequency_register_0 $end\n"
                       "$var wire 1 . frequency_register_1 $end\n"),
              std::string::npos)
        << vcd;
    for (const std::string& line : changes(vcd)) EXPECT_NE(line[0], 'b') << line;
    EXPECT_EQ(changes_at(vcd, "#10"), std::vector<std::string>{"19"});
    EXPECT_EQ(changes_at(vcd, "#20"), (std::vector<std::string>{"1-", "1.", "09", "1:", "rnan ;"}));
}

// A register the trace never loaded holds what it held before: its value is not a number.
TEST_F(VcdChangesTest, ARegisterThatWasNotLoadedHasNoValue) {
    board_set_clock_mhz(100.0);
    board_begin_load(TARGET_INSTRUCTIONS);
    load_instruction({2, 5, 1, 7, 1, 0, 0, 0, 100});
    board_end_load();
    std::vector<std::string> first = changes_at(vcd_of(decode_recorded()), "#0");
    EXPECT_EQ(std::vector<std::string>(first.end() - 3, first.end()),
              (std::vector<std::string>{"rnan 1", "rnan 2", "rnan 3"}));
}

TEST(VcdEdgeTest, AnEmptyInstructionMemoryIsUnknownThroughout) {
    BoardContents contents;
    std::string vcd = vcd_of(contents);
    EXPECT_NE(vcd.find("$var wire 1 0 instruction [0:0] $end"), std::string::npos) << vcd;
    std::vector<std::string> lines = changes(vcd);
    ASSERT_EQ(lines.size(), 2u + 19u + 1u);
    EXPECT_EQ(lines[0], "#0");
    EXPECT_EQ(lines[2], "x!");
    EXPECT_EQ(lines[14], "bx -");
    EXPECT_EQ(lines[18], "rnan 1");
    EXPECT_EQ(lines.back(), "$end");
}

// A name of any bytes neither ends the comment nor starts a line of its own.
TEST(VcdEdgeTest, ANameCannotBreakTheHeader) {
    BoardContents contents;
    std::string vcd = vcd_of(contents, VcdVectors::Whole, "a\n$end\n$var wire 1 ! x $end");
    EXPECT_EQ(vcd.find("$end"), vcd.find("$end\n$timescale")) << vcd;
    EXPECT_NE(vcd.find("of a??end?$var wire 1 ! x ?end: 0 instructions"), std::string::npos) << vcd;
}

// Where the clock period is no whole number of a timescale, each start is rounded on its own,
// so that the rounding never adds up, and the header says so.
TEST_F(VcdChangesTest, AnInexactClockRoundsEachStart) {
    board_set_clock_mhz(33.333);
    board_begin_load(TARGET_INSTRUCTIONS);
    for (int n = 0; n < 3; ++n) load_instruction({0, 0, 1, 0, 1, n, 0, 0, 10000});
    board_end_load();
    BoardContents contents = decode_recorded();
    std::string vcd = vcd_of(contents, VcdVectors::Whole, "t", 33.333);
    std::vector<std::string> times;
    for (const std::string& line : changes(vcd)) {
        if (line[0] == '#') times.push_back(line);
    }
    // 333 cycles each, of 30000300.003... fs: 9990099900.999... fs, where a rounded cycle would
    // give 9990099900.
    EXPECT_EQ(times,
              (std::vector<std::string>{"#0", "#9990099901", "#19980199802", "#29970299703"}));
    EXPECT_NE(vcd.find("is 30000300.003000032 time units of 1 fs; times are rounded to the "
                       "nearest time unit"),
              std::string::npos)
        << vcd;
}

// The writer takes any clock above 0; one far below any board's gives times past every
// timescale, which stop at 2^53.
TEST_F(VcdChangesTest, AClockFarBelowAnyBoardsKeepsItsTimesBounded) {
    BoardContents contents =
        program({{0, 0, 1, 0, 1, 0, 0, 0, 100}, {0, 0, 1, 0, 1, 0, 0, 0, 100}});
    std::vector<std::string> lines = changes(vcd_of(contents, VcdVectors::Whole, "t", 1e-300));
    EXPECT_EQ(lines.back(), "#9007199254740992");
    EXPECT_EQ(vcd_of(contents, VcdVectors::Whole, "t", 0.0), "");
}

TEST(VcdRefusalTest, TheToolAndTheCInterfaceRefuseAWaveformWithoutAClock) {
    for (const char* form : {"vcd", "vcd-bits"}) {
        SCOPED_TRACE(form);
        std::string message = std::string("--format ") + form +
                              " needs --clock-mhz: a waveform's times are in seconds and its "
                              "frequencies in MHz";
        CliRun run = run_cli({"--format", form, DDSPULSE_GOLDEN_TRACE});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "ddspulse-inspect: " + message + "\n");
        std::string out;
        std::vector<std::string> messages;
        EXPECT_EQ(ddspulse_decoder_trace(DDSPULSE_GOLDEN_TRACE, form, nullptr, append_output, &out,
                                         add_message, &messages),
                  DDSPULSE_DECODER_REFUSED);
        EXPECT_EQ(out, "");
        EXPECT_EQ(messages, std::vector<std::string>{message});
    }
}

TEST(VcdRefusalTest, AProgramsWaveformRefusesWhatItCannotMake) {
    std::string demo = read_file(DDSPULSE_DEMO_PROGRAM);
    struct Case {
        const char* name;
        std::string text;
        std::vector<const char*> options;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"a form of another name",
         demo,
         {"form", "svg"},
         {"\"svg\" is not a waveform's form: give vcd or vcd-bits"}},
        {"a diagram's option", demo, {"from", "2"}, {"\"from\" is not an option here: give form"}},
        {"a program with an error",
         "format = \"ddspulse-program\"\nversion = 1\n[board]\nclock_mhz = -5\n",
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Made made = program_vcd(c.text, "p.toml", c.options);
        EXPECT_EQ(made.status, DDSPULSE_DECODER_REFUSED);
        EXPECT_EQ(made.out, "");
        if (!c.messages.empty()) {
            EXPECT_EQ(made.messages, c.messages);
        } else {
            ASSERT_FALSE(made.messages.empty());
            EXPECT_EQ(made.messages[0].rfind("p.toml:", 0), 0u) << made.messages[0];
        }
    }
    std::string out;
    EXPECT_EQ(ddspulse_decoder_program_vcd(nullptr, 0, nullptr, nullptr, nullptr, append_output,
                                           &out, nullptr, nullptr),
              DDSPULSE_DECODER_REFUSED);
}

}  // namespace

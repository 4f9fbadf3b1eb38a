// The library encodes through the recording driver, the decoder decodes: what the caller gave
// comes back, exactly for the instruction fields, within one word step for the values.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "inspect_test_support.h"
#include "instruction_args.h"
#include "program_timing.h"

namespace {

using namespace inspect_test;

using RoundTripTest = BoardTest;

// Opcodes 2 and 7 store their operand less 1 and less 2, so their cases take both ends of the
// stored range: 1 and 0x100000 for opcode 2, 2 and 0x100001 for opcode 7, stored as 0 and 0xFFFFF.
// The decoder has to undo that offset for operand_given to equal what the caller gave.
TEST_F(RoundTripTest, InstructionFieldsAndOperandComeBackAsGiven) {
    const double clocks_mhz[] = {100.0, 127.0};
    // In order: frequency register, phase A register and its enable, phase B register and its
    // enable, flags, opcode, operand, length in ns. The two phase registers differ in several rows
    // so that a swap of the banks cannot pass.
    const Instruction cases[] = {
        {0, 1, 1, 0, 1, 511, 0, 0, 1e9},
        {15, 15, 0, 15, 0, 1023, 8, 0xFFFFF, 50.0},
        {3, 7, 1, 12, 0, 0x2AA, 2, 1, 1000.0},  // stored as 0
        {9, 0, 0, 4, 1, 0x155, 2, 0x100000, 333.0},
        {5, 10, 0, 9, 1, 1, 7, 2, 12345.6},  // stored as 0
        {1, 2, 1, 3, 1, 0x200, 7, 0x100001, 42949672.0},
        {6, 6, 1, 6, 0, 0, 6, 12345, 2.5e10},
        {0, 0, 1, 0, 1, 0, 3, 77, 3e10},  // a count near 2^32 - 1 at 127 MHz
    };
    for (double clock : clocks_mhz) {
        for (const Instruction& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << "clock " << clock << " MHz, opcode " << c.opcode << ", data " << c.data
                         << ", " << c.length_ns << " ns");
            board_set_clock_mhz(clock);
            board_begin_load(TARGET_INSTRUCTIONS);
            // The return value is the instruction's number in the load. It is 0 on each pass
            // because board_begin_load has just started a new one.
            ASSERT_EQ(load_instruction(c), 0);
            board_end_load();
            BoardContents contents = decode_recorded();
            // Emptied before the checks, so that an ASSERT failing below or the next pass does not
            // leave this load's writes in front of another; the size of 1 depends on it.
            recording_driver::reset();
            ASSERT_EQ(contents.instructions.size(), 1u);
            EXPECT_TRUE(contents.warnings.empty());
            InstructionFields f = instruction_fields(contents.instructions[0].word);
            EXPECT_EQ(f.frequency_register, c.freq_reg);
            EXPECT_EQ(f.phase_a_register, c.phase_a_reg);
            EXPECT_EQ(f.channel_a, c.enable_a == 1);
            EXPECT_EQ(f.phase_b_register, c.phase_b_reg);
            EXPECT_EQ(f.channel_b, c.enable_b == 1);
            EXPECT_EQ(f.flags, c.flags);
            EXPECT_EQ(f.opcode, c.opcode);
            EXPECT_EQ(f.operand_given, c.data);
            // The count is truncated: the decoded length is at most one clock cycle short.
            double ns = duration_ns(f.cycles, clock);
            // One clock cycle in ns, the most that truncation can take off. 333 ns at 100 MHz is
            // 33.3 cycles, kept as 33, which is 330 ns: 3 ns short where a cycle is 10 ns. The
            // small factors in the two checks below leave room for floating-point rounding only.
            double cycle_ns = 1000.0 / clock;
            EXPECT_LE(ns, c.length_ns * (1 + 1e-15));
            EXPECT_GT(ns, c.length_ns - cycle_ns * (1 + 1e-9));
        }
    }
}

TEST_F(RoundTripTest, InstructionsAreNumberedInProgramOrder) {
    board_set_clock_mhz(100.0);
    board_begin_load(TARGET_INSTRUCTIONS);
    // The operand repeats the instruction's number and the lengths grow from 100 to 500 ns, so a
    // swapped, lost or repeated instruction changes a number or a start time below.
    for (int n = 0; n < 5; ++n) board_load_instruction_flags_only(n, 6, n, 100.0 * (n + 1));
    BoardContents contents = decode_recorded();
    ProgramTiming timing(contents);
    std::vector<TimedInstruction> program;
    // next fills in one instruction per call and returns false after the last. The elapsed time is
    // read from the same object further down, so the loop must have run to its end by then.
    for (TimedInstruction i{}; timing.next(i);) program.push_back(i);
    ASSERT_EQ(program.size(), 5u);
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(program[static_cast<std::size_t>(n)].number, n);
        EXPECT_EQ(program[static_cast<std::size_t>(n)].fields.operand_given, n);
    }
    // The fifth instruction starts after 100 + 200 + 300 + 400 = 1000 ns, and its own 500 ns bring
    // the end to 1500.
    EXPECT_EQ(duration_ns(program[4].start_cycles, 100.0), 1000.0);
    EXPECT_EQ(duration_ns(timing.elapsed_cycles(), 100.0), 1500.0);
    // The total worked out in one call must agree with the sum reached by stepping through the
    // program.
    EXPECT_EQ(total_cycles(contents), timing.elapsed_cycles());
}

TEST_F(RoundTripTest, FrequenciesComeBackWithinOneWordStep) {
    const double clocks_mhz[] = {100.0, 127.0, 63.7};
    const double frequencies_mhz[] = {6.25, 10.0, 0.001, 33.333333, 49.999, 1e-6};
    for (double clock : clocks_mhz) {
        board_set_clock_mhz(clock);
        board_begin_load(TARGET_FREQUENCY);
        for (double mhz : frequencies_mhz) board_load_frequency(mhz);
        BoardContents contents = decode_recorded();
        recording_driver::reset();
        ASSERT_EQ(contents.frequency.size(), std::size(frequencies_mhz));
        // A frequency word counts 2^32nds of the clock. At 100 MHz a step is about 0.023 Hz, so
        // the smallest frequency of the table, 1 Hz, is still some 43 steps and is not lost in the
        // tolerance.
        double step = clock / 4294967296.0;
        for (std::size_t n = 0; n < std::size(frequencies_mhz); ++n) {
            SCOPED_TRACE(::testing::Message() << frequencies_mhz[n] << " MHz at " << clock);
            EXPECT_NEAR(frequency_mhz(contents.frequency[n].word, clock), frequencies_mhz[n], step);
        }
    }
}

TEST_F(RoundTripTest, PhasesComeBackWithinOneWordStepInBothBanks) {
    const double degrees[] = {0.0, 90.0, 180.0, 1.0, 45.5, 359.999, 1e-7};
    // About 8.4e-8 degrees. The smallest phase of the table, 1e-7, lies just above one step, so it
    // tests the lowest words.
    const double step = 360.0 / 4294967296.0;
    // Both banks go into one recording with the same values, and a bank decoded into the other's
    // list would give wrong sizes below.
    for (int target : {TARGET_PHASE_A, TARGET_PHASE_B}) {
        board_begin_load(target);
        for (double d : degrees) board_load_phase(d);
    }
    BoardContents contents = decode_recorded();
    ASSERT_EQ(contents.phase_a.size(), std::size(degrees));
    ASSERT_EQ(contents.phase_b.size(), std::size(degrees));
    for (std::size_t n = 0; n < std::size(degrees); ++n) {
        SCOPED_TRACE(degrees[n]);
        EXPECT_NEAR(phase_degrees(contents.phase_a[n].word), degrees[n], step);
        EXPECT_NEAR(phase_degrees(contents.phase_b[n].word), degrees[n], step);
    }
}

TEST_F(RoundTripTest, TheLibrarysOwnCommandsAreRecognised) {
    board_begin_load(TARGET_PHASE_B);
    board_load_phase(90.0);
    board_end_load();
    board_run();
    board_halt();
    BoardContents contents = decode_recorded();
    // Opening the driver counts as a command, so the list starts with it although no board call
    // here asks for it, and Run is found at index 3.
    const std::vector<CommandKind> expected = {CommandKind::DriverOpened, CommandKind::LoadOpened,
                                               CommandKind::LoadEnded, CommandKind::Run,
                                               CommandKind::Halt};
    EXPECT_EQ(command_kinds(contents), expected);
    EXPECT_EQ(contents.commands[3].line, 11);
    EXPECT_EQ(contents.commands[3].last_line, 16);
    EXPECT_TRUE(contents.warnings.empty());
}

// The registers an instruction selects that its trace did not load, by bank: loaded with some
// registers, opened with none (0), or never opened (-1).
struct KeptCase {
    int loaded[3];  // frequency registers, phase bank A, phase bank B
    // In the same bank order as loaded. Loads fill registers from 0 up, so a register is kept when
    // its number is not below the count loaded: with two frequency registers loaded, 0 and 1 are
    // known and 2 is kept.
    int selects[3];
    std::vector<std::string> kept;  // the keys of the selects the trace did not load
};

// The counts 0 and -1 must give the same marks, since a load opened with nothing written leaves
// the registers as unknown as no load at all. The row of three 16s is the upper limit, where
// register 15 is just loaded.
const KeptCase kKeptCases[] = {
    {{2, 1, 1}, {1, 0, 0}, {}},
    {{2, 1, 1}, {2, 0, 0}, {"frequency_register"}},
    {{2, 1, 1}, {1, 1, 0}, {"phase_a_register"}},
    {{2, 1, 3}, {0, 0, 3}, {"phase_b_register"}},
    {{16, 16, 16}, {15, 15, 15}, {}},
    {{0, 16, -1}, {0, 15, 0}, {"frequency_register", "phase_b_register"}},
    {{-1, -1, -1}, {15, 0, 7}, {"frequency_register", "phase_a_register", "phase_b_register"}},
};

TEST_F(RoundTripTest, TheReportsMarkTheRegistersTheTraceDidNotLoad) {
    // The order frequency, phase A, phase B is shared by this array, by loaded and selects in the
    // case, and by the keys further down; one index runs through them together.
    const int targets[] = {TARGET_FREQUENCY, TARGET_PHASE_A, TARGET_PHASE_B};
    for (const KeptCase& c : kKeptCases) {
        SCOPED_TRACE(::testing::Message()
                     << "selects " << c.selects[0] << ", " << c.selects[1] << ", " << c.selects[2]);
        recording_driver::reset();
        board_set_clock_mhz(100.0);
        for (int bank = 0; bank < 3; ++bank) {
            // Skipping leaves the bank unopened in the trace; a count of 0 goes on and opens the
            // load without writing a register.
            if (c.loaded[bank] < 0) continue;
            board_begin_load(targets[bank]);
            for (int k = 0; k < c.loaded[bank]; ++k) {
                ASSERT_EQ(bank == 0 ? board_load_frequency(1.0 + k) : board_load_phase(10.0 * k),
                          0);
            }
        }
        board_begin_load(TARGET_INSTRUCTIONS);
        ASSERT_EQ(
            load_instruction({c.selects[0], c.selects[1], 1, c.selects[2], 1, 0, 0, 0, 100.0}), 0);
        board_end_load();
        std::string trace = "InitMorvix -> 0\n";
        for (const recording_driver::PortWrite& w : recording_driver::writes()) {
            trace += write_line(w.port, w.value) + '\n';
        }

        CliRun json = run_cli({"--format", "json", "-"}, trace);
        ASSERT_EQ(json.status, 0) << json.err;
        // The comparison includes the order of the keys. A report without the key would give null
        // here, which is not equal to an empty array, so the field must be there even when nothing
        // is kept.
        EXPECT_EQ(nlohmann::json::parse(json.out)["instructions"][0]["kept_registers"],
                  nlohmann::json(c.kept));

        CliRun listing = run_cli({"-"}, trace);
        ASSERT_EQ(listing.status, 0) << listing.err;
        // The search for row 0 starts at the instructions heading, because a row numbered 0 in a
        // table above it would match as well. If the heading is missing, the inner search gives
        // npos, the outer one then finds nothing, and the ASSERT below reports it.
        std::size_t row = listing.out.find("\n   0  ", listing.out.find("\nInstructions: 1\n"));
        ASSERT_NE(row, std::string::npos) << listing.out;
        std::string line = listing.out.substr(row + 1, listing.out.find('\n', row + 1) - row - 1);
        const char* keys[] = {"frequency_register", "phase_a_register", "phase_b_register"};
        std::size_t marks = 0;
        for (int bank = 0; bank < 3; ++bank) {
            // Two spaces before the number keep a short number from matching the end of a longer
            // one: a search for \"5 kept\" alone would also be met by \"15 kept\".
            std::string cell = "  " + std::to_string(c.selects[bank]) + " kept";
            bool kept = std::count(c.kept.begin(), c.kept.end(), keys[bank]) == 1;
            if (kept) {
                ++marks;
                EXPECT_NE(line.find(cell), std::string::npos) << line;
            }
        }
        // Finding the cells is not enough. With frequency register 0 and phase B register 0 both
        // kept, one cell \"0 kept\" would satisfy both searches; counting the marks demands two,
        // and also catches a mark on a register that was loaded.
        std::size_t found = 0;
        for (std::size_t at = line.find(" kept"); at != std::string::npos;
             at = line.find(" kept", at + 1)) {
            ++found;
        }
        EXPECT_EQ(found, marks) << line;
        bool noted = listing.out.find(
                         "\n  kept: a register this trace did not load; the board "
                         "used what it held before\n") != std::string::npos;
        // The legend must appear exactly when the row has a mark, so a listing without kept
        // registers does not explain a word it never uses.
        EXPECT_EQ(noted, marks > 0) << listing.out;
    }
}

}  // namespace

// A trace comes back as a program that loads it again, byte for byte: the board library loads a
// random configuration, ddspulse-inspect writes the program file of its trace, and the program
// library loads that file (and its JSON form) through the same board library. On Windows the
// program library reaches the driver through the import table, which the recording fake does
// not fill.
#if defined(DDSPULSE_INSPECT_WRITES_PROGRAMS) && !defined(_WIN32)
#include <random>

#include "ddspulse/program/check.h"
#include "ddspulse/program/load.h"
#include "ddspulse/program/write.h"
#include "word_layout.h"

namespace {

using namespace inspect_test;
namespace layout = ddspulse::layout;
namespace program = ddspulse::program;

// The text goes to the program's command line and the number to the board library, so the two must
// name the same value or the lengths and frequencies will not come back.
struct Clock {
    const char* text;  // as given to --clock-mhz
    double mhz;
};
const Clock kClocks[] = {{"12.5", 12.5},   {"63.7", 63.7}, {"99.99", 99.99},
                         {"1000", 1000.0}, {"100", 100.0}, {"0.75", 0.75}};

// The calls of one load: the banks and the instructions the configuration gives, in the
// program library's order, each bank with 0 to 16 registers and each instruction selecting any
// of the 16 registers of each bank, loaded or not.
class ConfigurationLoader {
  public:
    // The seed alone decides the configuration, so a failing seed from the test's message can be
    // run again by itself. That holds for one standard library; the distributions may draw other
    // values with another.
    explicit ConfigurationLoader(unsigned seed) : random_(seed) {}

    void load(const Clock& clock) {
        // A multiple of 8 from 0 to 0xfff8, so the test can recover the base from the port of any
        // write by clearing its low three bits.
        board_set_port_base(static_cast<int>(8 * whole(0, 0xfff8 / 8)));
        board_set_clock_mhz(clock.mhz);
        // Must be set before the banks and instructions are drawn: the frequencies scale with it
        // and length_ns divides by it.
        clock_ghz_ = layout::clock_ghz_from_mhz(clock.mhz);
        bool opened = false;
        // Zero is one of four equally likely draws, so a bank is left out in a quarter of the
        // configurations; the instructions are left out in a tenth. Configurations with no load at
        // all therefore occur too.
        if (whole(0, 3)) bank(TARGET_FREQUENCY, opened);
        if (whole(0, 3)) bank(TARGET_PHASE_A, opened);
        if (whole(0, 3)) bank(TARGET_PHASE_B, opened);
        if (whole(0, 9)) instructions(opened);
        if (opened) {
            ASSERT_EQ(board_end_load(), 0);
        }
    }

  private:
    // Both ends are included, so whole(0, 3) has four results and whole(0, N - 1) reaches the last
    // index of an array.
    long long whole(long long low, long long high) {
        return std::uniform_int_distribution<long long>(low, high)(random_);
    }
    double real(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random_);
    }
    template <class T, std::size_t N>
    T pick(const T (&items)[N]) {
        return items[whole(0, N - 1)];
    }

    double frequency_mhz() {
        const std::uint32_t edges[] = {0u, 1u, 0x7fffffffu, 0x80000000u, 0xfffffffeu, 0xffffffffu};
        // One draw in three takes a word at an end or around the middle of the 32-bit range,
        // turned into MHz so that it passes through the library's own conversion. The others lie
        // between 0 and the full clock frequency, so values above half the clock occur as well.
        if (whole(0, 2) == 0) return layout::frequency_mhz_from_word(pick(edges), clock_ghz_);
        return real(0.0, 1000.0 * clock_ghz_);
    }

    double phase_degrees() {
        const double edges[] = {0.0, 90.0, 180.0, -180.0, 359.9999999, -359.9999999, 1e-9, -1e-9};
        // Either sign is drawn, but never a full turn: the values stay between -360 and 360. Those
        // at 1e-9 are smaller than one phase word step.
        return whole(0, 2) == 0 ? pick(edges) : real(-359.999, 359.999);
    }

    void bank(int target, bool& opened) {
        ASSERT_EQ(board_begin_load(target), 0);
        // Set once the load is open, even if no register follows, because load must then end it.
        // It is passed by reference so that the four loads share one flag.
        opened = true;
        // A quarter of the draws take a count from the short list, which makes an empty, a nearly
        // full and a full bank more frequent than an even draw would.
        long long count = whole(0, 3) == 0 ? pick({0LL, 1LL, 15LL, 16LL}) : whole(0, 16);
        for (long long k = 0; k < count; ++k) {
            int status = target == TARGET_FREQUENCY ? board_load_frequency(frequency_mhz())
                                                    : board_load_phase(phase_degrees());
            ASSERT_EQ(status, 0);
        }
    }

    // The shortest and longest counts, those near a power of two, and any between.
    double length_ns() {
        const double edges[] = {layout::kMinCount, layout::kMinCount + 1, 255.0,
                                65536.0,           layout::kMaxCount - 1, layout::kMaxCount};
        for (;;) {
            // Drawing the logarithm evenly spreads the counts over the orders of magnitude; an
            // even draw up to 4.2e9 would hardly ever give a short instruction.
            double count =
                whole(0, 2) == 0 ? pick(edges) : std::exp(real(std::log(2.0), std::log(4.2e9)));
            // An instruction lasts three cycles longer than its count. At 100 MHz, 0.1 cycles per
            // ns, a count of 255 gives 258 / 0.1 = 2580 ns.
            double ns = (count + 3.0) / clock_ghz_;
            // The division and the library's truncation can move a count at an edge just out of
            // range, so the count is worked out again from the length and a new one drawn if it
            // does not fit.
            if (layout::count_in_range(layout::length_count(ns, clock_ghz_))) return ns;
        }
    }

    Instruction instruction() {
        int opcode = static_cast<int>(whole(0, layout::kMaxOpcode));
        // The limits are operands as the caller gives them, not as they are stored. For opcode 7
        // the stored 0 is given as 2, so low is 2 there.
        long long low = layout::given_operand(opcode, 0);
        long long high = layout::given_operand(opcode, layout::kMaxStoredOperand);
        long long operand = pick({low, low + 1, high - 1, high, whole(low, high)});
        int flags = static_cast<int>(pick({0LL, 1LL, 512LL, 1023LL, whole(0, layout::kMaxFlags)}));
        auto reg = [this] { return static_cast<int>(whole(0, layout::kRegistersPerBank - 1)); };
        // Values in braces are evaluated from left to right, so the three register draws happen in
        // a fixed order. In a plain argument list the order would be open, and a seed could mean
        // different instructions.
        return {
            reg(), reg(),  static_cast<int>(whole(0, 1)), reg(),      static_cast<int>(whole(0, 1)),
            flags, opcode, static_cast<int>(operand),     length_ns()};
    }

    void instructions(bool& opened) {
        ASSERT_EQ(board_begin_load(TARGET_INSTRUCTIONS), 0);
        opened = true;
        long long count = whole(0, 12);
        for (long long k = 0; k < count; ++k) {
            Instruction ins = instruction();
            // The library returns the instruction's number, so this also shows that none was
            // refused or counted twice.
            ASSERT_EQ(load_instruction(ins), k);
        }
    }

    std::mt19937 random_;
    double clock_ghz_ = 0.0;
};

// Unlike recorded_lines further up in the tests of the program file, this leaves the recording as
// it is; loaded_writes empties it later.
std::string recorded_trace() {
    std::string trace = "InitMorvix -> 0\n";
    for (const recording_driver::PortWrite& w : recording_driver::writes()) {
        trace += write_line(w.port, w.value) + '\n';
    }
    return trace + "CloseMorvix -> 0\n";
}

// The writes that loading the program text makes; none when it fails the check.
Writes loaded_writes(const std::string& text, program::Format format) {
    // Whatever was recorded before is lost here, so a caller that wants to compare must have
    // copied the earlier writes.
    recording_driver::reset();
    program::Checked checked = program::read_and_check(text, format);
    for (const program::Problem& p : checked.problems.errors) {
        ADD_FAILURE() << p.line << ": " << p.where << ": " << p.given << ": " << p.why;
    }
    // With no plan the empty sequence makes the comparison fail too, after the reasons have been
    // reported above.
    if (!checked.plan) return {};
    EXPECT_TRUE(program::load_plan(*checked.plan, {}).ok);
    return recording_driver::writes();
}

// Where two write sequences part, for a message that a long sequence would bury.
::testing::AssertionResult same_writes(const Writes& loaded, const Writes& traced) {
    if (loaded == traced) return ::testing::AssertionSuccess();
    std::size_t k = 0;
    while (k < loaded.size() && k < traced.size() && loaded[k] == traced[k]) ++k;
    // Past the end of the shorter sequence there is no write to show, which happens when one
    // sequence is the beginning of the other.
    auto at = [k](const Writes& w) {
        if (k >= w.size()) return std::string("nothing");
        char text[32];
        std::snprintf(text, sizeof text, "0x%02x to 0x%04x", static_cast<unsigned>(w[k].value),
                      static_cast<unsigned>(w[k].port));
        return std::string(text);
    };
    return ::testing::AssertionFailure()
           << loaded.size() << " writes loaded, " << traced.size() << " traced; write " << k + 1
           << " is " << at(loaded) << ", traced " << at(traced);
}

TEST_F(RoundTripTest, ATraceComesBackAsAProgramThatLoadsItAgainByteForByte) {
    // The seeds take the six clocks in turn, 250 configurations for each.
    for (unsigned seed = 1; seed <= 1500; ++seed) {
        const Clock& clock = kClocks[seed % std::size(kClocks)];
        SCOPED_TRACE(::testing::Message() << "seed " << seed << ", clock " << clock.text);
        recording_driver::reset();
        ConfigurationLoader(seed).load(clock);
        // The ASSERTs in the loader end only its own methods. Without this the test would go on
        // with half a configuration.
        if (::testing::Test::HasFatalFailure()) return;
        // A copy, because loading the program file below empties the recording and fills it again.
        const Writes traced = recording_driver::writes();
        // Clearing the low three bits takes a port back to its base, 0x346 to 0x340 for example.
        // When no load was opened there is no write to take it from, and a fixed base stands in.
        const int port_base = traced.empty() ? 0x340 : traced.front().port & ~7;
        char base[8];
        std::snprintf(base, sizeof base, "%#x", static_cast<unsigned>(port_base));

        CliRun back =
            run_cli({"--format", "program", "--clock-mhz", clock.text, "--port-base", base, "-"},
                    recorded_trace());
        ASSERT_EQ(back.status, 0) << back.err;
        // A trace made by the library itself must give no warning, not only the status 0.
        EXPECT_EQ(back.err, "");
        EXPECT_TRUE(same_writes(loaded_writes(back.out, program::Format::toml), traced))
            << back.out;

        // The JSON form is made from the file read back and not from the trace, so this second
        // comparison also covers reading the first file and writing it in the other format.
        program::ReadResult read = program::read_program(back.out, program::Format::toml);
        std::string json = program::write_program(read.program, program::Format::json);
        EXPECT_TRUE(same_writes(loaded_writes(json, program::Format::json), traced)) << json;
    }
}

}  // namespace
#endif

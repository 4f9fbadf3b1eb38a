// The library encodes through the recording driver, the decoder decodes: what the caller gave
// comes back, exactly for the instruction fields, within one word step for the values.
#include <cmath>

#include "board_fixture.h"
#include "inspect_test_support.h"
#include "instruction_args.h"
#include "program_timing.h"

namespace {

using namespace inspect_test;

using RoundTripTest = BoardTest;

TEST_F(RoundTripTest, InstructionFieldsAndOperandComeBackAsGiven) {
    const double clocks_mhz[] = {100.0, 127.0};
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
            ASSERT_EQ(load_instruction(c), 0);
            board_end_load();
            BoardContents contents = decode_recorded();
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
            double cycle_ns = 1000.0 / clock;
            EXPECT_LE(ns, c.length_ns * (1 + 1e-15));
            EXPECT_GT(ns, c.length_ns - cycle_ns * (1 + 1e-9));
        }
    }
}

TEST_F(RoundTripTest, InstructionsAreNumberedInProgramOrder) {
    board_set_clock_mhz(100.0);
    board_begin_load(TARGET_INSTRUCTIONS);
    for (int n = 0; n < 5; ++n) board_load_instruction_flags_only(n, 6, n, 100.0 * (n + 1));
    BoardContents contents = decode_recorded();
    ProgramTiming timing(contents);
    std::vector<TimedInstruction> program;
    for (TimedInstruction i{}; timing.next(i);) program.push_back(i);
    ASSERT_EQ(program.size(), 5u);
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(program[static_cast<std::size_t>(n)].number, n);
        EXPECT_EQ(program[static_cast<std::size_t>(n)].fields.operand_given, n);
    }
    EXPECT_EQ(duration_ns(program[4].start_cycles, 100.0), 1000.0);
    EXPECT_EQ(duration_ns(timing.elapsed_cycles(), 100.0), 1500.0);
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
        double step = clock / 4294967296.0;
        for (std::size_t n = 0; n < std::size(frequencies_mhz); ++n) {
            SCOPED_TRACE(::testing::Message() << frequencies_mhz[n] << " MHz at " << clock);
            EXPECT_NEAR(frequency_mhz(contents.frequency[n].word, clock), frequencies_mhz[n], step);
        }
    }
}

TEST_F(RoundTripTest, PhasesComeBackWithinOneWordStepInBothBanks) {
    const double degrees[] = {0.0, 90.0, 180.0, 1.0, 45.5, 359.999, 1e-7};
    const double step = 360.0 / 4294967296.0;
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
    const std::vector<CommandKind> expected = {CommandKind::DriverOpened, CommandKind::LoadOpened,
                                               CommandKind::LoadEnded, CommandKind::Run,
                                               CommandKind::Halt};
    EXPECT_EQ(command_kinds(contents), expected);
    EXPECT_EQ(contents.commands[3].line, 11);
    EXPECT_EQ(contents.commands[3].last_line, 16);
    EXPECT_TRUE(contents.warnings.empty());
}

}  // namespace

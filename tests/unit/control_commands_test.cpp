// Register sequences of the control commands, the port base, and failures at every write.
#include <climits>
#include <functional>
#include <string>

#include "board_fixture.h"

namespace {

using ControlCommandsTest = BoardTest;

// The next instruction's number shows how far the numbering has gone.
int next_instruction_number() {
    // This is a real load: it uses up a number and puts ten bytes on the bus. Tests that go on to
    // compare writes reset the recording after calling it.
    return board_load_instruction_flags_only(0, 0, 0, 1000.0);
}

// The second write gives the word size in bytes, 0x0A for the ten-byte instructions and 4 for
// frequency and phase words. The third selects the memory, 0 to 3. A wrong size would split the
// data bytes that follow at the wrong places.
TEST_F(ControlCommandsTest, BeginLoadOpensEachMemory) {
    struct Case {
        int target;
        Writes writes;
    };
    const Case cases[] = {
        {TARGET_INSTRUCTIONS, {{0x340, 0}, {0x342, 0x0A}, {0x343, 0}, {0x344, 0}}},
        {TARGET_FREQUENCY, {{0x340, 0}, {0x342, 4}, {0x343, 1}, {0x344, 0}}},
        {TARGET_PHASE_A, {{0x340, 0}, {0x342, 4}, {0x343, 2}, {0x344, 0}}},
        {TARGET_PHASE_B, {{0x340, 0}, {0x342, 4}, {0x343, 3}, {0x344, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        recording_driver::reset();
        EXPECT_EQ(board_begin_load(c.target), 0);
        EXPECT_EQ(recording_driver::writes(), c.writes);
    }
}

// Two loads use up 0 and 1. Opening the three register banks leaves the count at 2, and opening
// instruction memory sets it back to 0.
TEST_F(ControlCommandsTest, OnlyInstructionLoadsRestartTheNumbering) {
    ASSERT_EQ(next_instruction_number(), 0);
    ASSERT_EQ(next_instruction_number(), 1);
    for (int target : {TARGET_FREQUENCY, TARGET_PHASE_A, TARGET_PHASE_B}) board_begin_load(target);
    EXPECT_EQ(next_instruction_number(), 2);
    board_begin_load(TARGET_INSTRUCTIONS);
    EXPECT_EQ(next_instruction_number(), 0);
}

// The target has to be checked before the reset write, because that write already disturbs the
// board and is followed by the restart of the numbering. The count staying at 1 shows that neither
// happened.
TEST_F(ControlCommandsTest, UnknownTargetIsRefusedBeforeAnyWrite) {
    ASSERT_EQ(next_instruction_number(), 0);
    recording_driver::reset();
    for (int target : {4, -1, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(board_begin_load(target), BOARD_ERR_INVALID_ARGUMENT);
    }
    EXPECT_TRUE(recording_driver::writes().empty());
    EXPECT_EQ(next_instruction_number(), 1);
}

// Halting is the same single write that opens every load, so beginning a load also halts the
// board.
TEST_F(ControlCommandsTest, SingleRegisterCommands) {
    EXPECT_EQ(board_end_load(), 0);
    EXPECT_EQ(board_halt(), 0);
    EXPECT_EQ(recording_driver::writes(), (Writes{{0x347, 0}, {0x340, 0}}));
}

// The order matters: the sequence starts with the halt write, repeats the end-of-load write to
// 0x347 and only then touches 0x341, which none of the other commands here writes.
TEST_F(ControlCommandsTest, RunMakesItsSixWritesInOrder) {
    EXPECT_EQ(board_run(), 0);
    EXPECT_EQ(
        recording_driver::writes(),
        (Writes{{0x340, 0}, {0x342, 0xFF}, {0x343, 0xFF}, {0x344, 0xFF}, {0x347, 0}, {0x341, 0}}));
}

// The driver's value is passed through as it is, negative ones included, so a caller cannot tell a
// status of -1 from an error code. The base 0x1FFFF loses its upper bits and reads port 0xFFFF.
TEST_F(ControlCommandsTest, StatusIsReadFromTheBoardsFirstPortUnchanged) {
    struct Case {
        int base;
        int status;
        int port;
    };
    const Case cases[] = {
        {0x340, 0, 0x340}, {0x340, -1, 0x340}, {0x200, 0x12345, 0x200}, {0x1FFFF, INT_MIN, 0xFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        recording_driver::reset();
        recording_driver::set_status(c.status);
        board_set_port_base(c.base);
        EXPECT_EQ(board_read_status(), c.status);
        EXPECT_EQ(recording_driver::reads(), std::vector<int>{c.port});
        EXPECT_TRUE(recording_driver::writes().empty());
    }
}

// The offset is added first and the sum cut to 16 bits: 0xFFFE + 2 = 0x10000 becomes port 0. With
// a base of INT_MAX that sum would overflow a signed int, so the arithmetic must not be done in
// one.
TEST_F(ControlCommandsTest, PortsAreTakenModulo65536) {
    struct Case {
        int base;
        Writes writes;
    };
    const Case cases[] = {
        {0x1000, {{0x1000, 0}, {0x1002, 4}, {0x1003, 1}, {0x1004, 0}}},
        {0xFFFE, {{0xFFFE, 0}, {0x0000, 4}, {0x0001, 1}, {0x0002, 0}}},
        {INT_MAX, {{0xFFFF, 0}, {0x0001, 4}, {0x0002, 1}, {0x0003, 0}}},
        {-1, {{0xFFFF, 0}, {0x0001, 4}, {0x0002, 1}, {0x0003, 0}}},
        {INT_MIN, {{0x0000, 0}, {0x0002, 4}, {0x0003, 1}, {0x0004, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        recording_driver::reset();
        board_set_port_base(c.base);
        EXPECT_EQ(board_begin_load(TARGET_FREQUENCY), 0);
        EXPECT_EQ(recording_driver::writes(), c.writes);
    }
    // Opening a load never reaches offsets 6 and 7, so the data and end-of-load ports are checked
    // separately: 0xFFFF + 6 wraps to 5 and 0xFFFF + 7 to 6.
    board_set_port_base(INT_MAX);
    recording_driver::reset();
    board_load_phase(0.0);
    board_end_load();
    EXPECT_EQ(recording_driver::writes(),
              (Writes{{0x0005, 0}, {0x0005, 0}, {0x0005, 0}, {0x0005, 0}, {0x0006, 0}}));
}

TEST_F(ControlCommandsTest, SettersTouchNoPort) {
    board_set_port_base(0x200);
    board_set_clock_mhz(100.0);
    EXPECT_TRUE(recording_driver::writes().empty());
    EXPECT_TRUE(recording_driver::reads().empty());
}

// A command with the full list of writes it makes when nothing fails. std::function lets plain
// library functions and lambdas that bind a target share one table.
struct Command {
    std::string name;
    std::function<int()> call;
    Writes writes;
};

TEST_F(ControlCommandsTest, AFailedWriteStopsTheCommandAndIsReturned) {
    const Command commands[] = {
        {"begin instructions",
         [] { return board_begin_load(TARGET_INSTRUCTIONS); },
         {{0x340, 0}, {0x342, 0x0A}, {0x343, 0}, {0x344, 0}}},
        {"begin frequency",
         [] { return board_begin_load(TARGET_FREQUENCY); },
         {{0x340, 0}, {0x342, 4}, {0x343, 1}, {0x344, 0}}},
        {"begin phase B",
         [] { return board_begin_load(TARGET_PHASE_B); },
         {{0x340, 0}, {0x342, 4}, {0x343, 3}, {0x344, 0}}},
        {"end", board_end_load, {{0x347, 0}}},
        {"halt", board_halt, {{0x340, 0}}},
        {"run",
         board_run,
         {{0x340, 0}, {0x342, 0xFF}, {0x343, 0xFF}, {0x344, 0xFF}, {0x347, 0}, {0x341, 0}}},
    };
    for (const Command& command : commands) {
        // Positions count from 1, and the failing write is itself recorded. A run failing at write
        // 3 thus leaves 0x340, 0x342 and 0x343 on the bus and nothing after them.
        for (std::size_t at = 1; at <= command.writes.size(); ++at) {
            // Any nonzero driver result is a failure, whatever its sign, and must come back
            // unaltered.
            for (int failure : {1, -7, INT_MIN}) {
                SCOPED_TRACE(command.name + " failing at write " + std::to_string(at) + " with " +
                             std::to_string(failure));
                recording_driver::reset();
                recording_driver::fail_write(at, failure);
                EXPECT_EQ(command.call(), failure);
                EXPECT_EQ(recording_driver::writes(), first_writes(command.writes, at));
            }
        }
    }
}

TEST_F(ControlCommandsTest, NumberingRestartsOnlyOnceTheResetWriteSucceeded) {
    struct Case {
        std::size_t failing_write;
        int next_number;
    };
    // The count is set between the reset write and the word-size write.
    const Case cases[] = {{1, 2}, {2, 0}, {3, 0}, {4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing_write);
        // Every case starts from a count of 2, after numbers 0 and 1 have been used. If the reset
        // write fails the count stays 2; a failure at any later write finds it already back at 0.
        board_begin_load(TARGET_INSTRUCTIONS);
        next_instruction_number();
        next_instruction_number();
        recording_driver::reset();
        // The failure hits one write only, so the load that follows succeeds and can report its
        // number. The value 3 differs from both expected numbers and cannot be mistaken for one.
        recording_driver::fail_write(c.failing_write, 3);
        EXPECT_EQ(board_begin_load(TARGET_INSTRUCTIONS), 3);
        EXPECT_EQ(next_instruction_number(), c.next_number);
    }
}

}  // namespace

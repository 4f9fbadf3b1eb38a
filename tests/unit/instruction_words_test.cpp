// Instruction words: argument checks, the 10-byte layout, numbering, and failed writes.
#include <climits>
#include <cstdint>
#include <limits>
#include <string>

#include "board_fixture.h"
#include "board_state.h"
#include "instruction_args.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kOneSecondNs = 1e9;

// At a 100 MHz clock one second is 99999997 counted cycles.
const Writes kOneSecondAt100MHz = data_bytes({0x05, 0xF5, 0xE0, 0xFD});

// A baseline that passes every check, for tests that change one field or only count loads. The
// fields are freq_reg, phase_a_reg, enable_a, phase_b_reg, enable_b, flags, opcode, data and
// length_ns.
const Instruction kValid = {0, 1, 1, 0, 1, 511, 0, 0, kOneSecondNs};

// The first list is taken by value, so appending to it leaves shared constants such as
// kOneSecondAt100MHz intact.
Writes concat(Writes a, const Writes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Runs every test at 100 MHz, where a cycle is 10 ns and expected counts are easy to work out by
// hand.
class InstructionWordsTest : public BoardTest {
  protected:
    void SetUp() override {
        // The base set-up goes first, so nothing it does can replace the clock chosen below.
        BoardTest::SetUp();
        board_set_clock_mhz(100.0);
    }
};

// Byte 0 holds freq_reg and phase_a_reg, a nibble each. Byte 1 holds phase_b_reg, then a bit each
// for A and B, then the top two of the ten flag bits; byte 2 holds the other eight. Bytes 3 to 5
// are data << 4 | opcode. The channel bits are inverted, so a set bit disables: with both off and
// no flags byte 1 is 0x0C.
TEST_F(InstructionWordsTest, ControlAndOpcodeWords) {
    struct Case {
        const char* name;
        Instruction instruction;
        Writes control_and_opcode;
    };
    const Case cases[] = {
        {"both enabled, flags 511",
         {0, 1, 1, 0, 1, 511, 0, 0, kOneSecondNs},
         data_bytes({0x01, 0x01, 0xFF, 0x00, 0x00, 0x00})},
        {"both disabled, opcode 8",
         {0, 1, 0, 0, 0, 0, 8, 0, kOneSecondNs},
         data_bytes({0x01, 0x0C, 0x00, 0x00, 0x00, 0x08})},
        {"only A disabled",
         {0, 0, 0, 0, 1, 0, 0, 0, kOneSecondNs},
         data_bytes({0x00, 0x08, 0x00, 0x00, 0x00, 0x00})},
        {"only B disabled",
         {0, 0, 1, 0, 0, 0, 0, 0, kOneSecondNs},
         data_bytes({0x00, 0x04, 0x00, 0x00, 0x00, 0x00})},
        {"every field at its top",
         {15, 15, 0, 15, 0, 1023, 8, 0xFFFFF, kOneSecondNs},
         data_bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF8})},
        {"selects in their own nibbles",
         {0x1, 0x2, 1, 0x3, 1, 0x155, 6, 0x12345, kOneSecondNs},
         data_bytes({0x12, 0x31, 0x55, 0x12, 0x34, 0x56})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recording_driver::reset();
        // The count runs on from case to case, so only the sign of the result is checked. The
        // number itself is tested separately.
        EXPECT_GE(load_instruction(c.instruction), 0);
        EXPECT_EQ(recording_driver::writes(), concat(c.control_and_opcode, kOneSecondAt100MHz));
    }
}

// Opcode 2 stores its operand less 1 and opcode 7 less 2; the others shown store it as given. The
// 20-bit limit applies to the stored value, so opcode 7 accepts 0x100001, stored as 0xFFFFF, while
// opcode 6 already refuses 0x100000. INT_MIN is included because subtracting from it in an int
// would overflow.
TEST_F(InstructionWordsTest, OperandAdjustmentOfOpcodes2And7) {
    struct Case {
        int opcode;
        int data;
        Writes opcode_word;  // empty: rejected
    };
    const Case cases[] = {
        {2, 0, {}},
        {2, 1, data_bytes({0x00, 0x00, 0x02})},
        {2, 0x100000, data_bytes({0xFF, 0xFF, 0xF2})},
        {2, 0x100001, {}},
        {2, INT_MIN, {}},
        {7, 1, {}},
        {7, 2, data_bytes({0x00, 0x00, 0x07})},
        {7, 0x100001, data_bytes({0xFF, 0xFF, 0xF7})},
        {7, 0x100002, {}},
        {7, INT_MIN, {}},
        {6, -1, {}},
        {6, 0, data_bytes({0x00, 0x00, 0x06})},
        {6, 0xFFFFF, data_bytes({0xFF, 0xFF, 0xF6})},
        {6, 0x100000, {}},
        {0, INT_MAX, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("opcode " + std::to_string(c.opcode) + ", data " + std::to_string(c.data));
        recording_driver::reset();
        // With zero selects and flags and both channels enabled, the first three bytes are zero
        // and only the opcode word varies.
        Instruction i = {0, 0, 1, 0, 1, 0, c.opcode, c.data, kOneSecondNs};
        int result = load_instruction(i);
        // An empty list stands for a rejection, which must leave the bus untouched as well as
        // return the error.
        if (c.opcode_word.empty()) {
            EXPECT_EQ(result, BOARD_ERR_INVALID_ARGUMENT);
            EXPECT_TRUE(recording_driver::writes().empty());
        } else {
            EXPECT_GE(result, 0);
            Writes expected = concat(data_bytes({0x00, 0x00, 0x00}), c.opcode_word);
            EXPECT_EQ(recording_driver::writes(), concat(expected, kOneSecondAt100MHz));
        }
    }
}

// Register selects run from 0 to 15, enables are 0 or 1, flags go up to 1023 and opcodes up to 8.
// Apart from the last, each rejected case spoils a single field, so the refusal can only come from
// that field's check. An enable of 2 is refused and not taken as true, and an unchecked 16 would
// spill into the neighbouring nibble.
TEST_F(InstructionWordsTest, FieldBoundaries) {
    struct Case {
        const char* name;
        Instruction instruction;
        bool accepted;
    };
    const Case cases[] = {
        {"freq_reg -1", {-1, 0, 1, 0, 1, 0, 0, 0, kOneSecondNs}, false},
        {"freq_reg 15", {15, 0, 1, 0, 1, 0, 0, 0, kOneSecondNs}, true},
        {"freq_reg 16", {16, 0, 1, 0, 1, 0, 0, 0, kOneSecondNs}, false},
        {"phase_a_reg -1", {0, -1, 1, 0, 1, 0, 0, 0, kOneSecondNs}, false},
        {"phase_a_reg 16", {0, 16, 1, 0, 1, 0, 0, 0, kOneSecondNs}, false},
        {"enable_a -1", {0, 0, -1, 0, 1, 0, 0, 0, kOneSecondNs}, false},
        {"enable_a 2", {0, 0, 2, 0, 1, 0, 0, 0, kOneSecondNs}, false},
        {"phase_b_reg -1", {0, 0, 1, -1, 1, 0, 0, 0, kOneSecondNs}, false},
        {"phase_b_reg 16", {0, 0, 1, 16, 1, 0, 0, 0, kOneSecondNs}, false},
        {"enable_b -1", {0, 0, 1, 0, -1, 0, 0, 0, kOneSecondNs}, false},
        {"enable_b 2", {0, 0, 1, 0, 2, 0, 0, 0, kOneSecondNs}, false},
        {"flags -1", {0, 0, 1, 0, 1, -1, 0, 0, kOneSecondNs}, false},
        {"flags 1023", {0, 0, 1, 0, 1, 1023, 0, 0, kOneSecondNs}, true},
        {"flags 1024", {0, 0, 1, 0, 1, 1024, 0, 0, kOneSecondNs}, false},
        {"opcode -1", {0, 0, 1, 0, 1, 0, -1, 0, kOneSecondNs}, false},
        {"opcode 8", {0, 0, 1, 0, 1, 0, 8, 0, kOneSecondNs}, true},
        {"opcode 9", {0, 0, 1, 0, 1, 0, 9, 0, kOneSecondNs}, false},
        {"every field wrong",
         {INT_MIN, INT_MAX, INT_MIN, INT_MAX, -5, INT_MIN, INT_MAX, INT_MIN, kNaN},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recording_driver::reset();
        int result = load_instruction(c.instruction);
        if (c.accepted) {
            EXPECT_GE(result, 0);
            EXPECT_EQ(recording_driver::writes().size(), 10u);
        } else {
            EXPECT_EQ(result, BOARD_ERR_INVALID_ARGUMENT);
            EXPECT_TRUE(recording_driver::writes().empty());
        }
    }
}

// The count is length_ns * clock_mhz / 1000 - 3, truncated, and must lie between 2 and 2^32 - 1.
// 59 ns at 100 MHz is 5.9 cycles, a count of 2.9, stored as 2. The limits apply before truncation:
// 4294967298.5 ns at 1000 MHz counts 4294967295.5 and is refused, although its whole part would
// fit. A negative clock passes if the length is negative too, because only the product is judged.
TEST_F(InstructionWordsTest, LengthCounts) {
    struct Case {
        double clock_mhz;
        double length_ns;
        Writes length_word;  // empty: rejected
    };
    const Case cases[] = {
        {100.0, 1e9, kOneSecondAt100MHz},
        {100.0, 50.0, data_bytes({0x00, 0x00, 0x00, 0x02})},           // count exactly 2.0
        {100.0, 49.99, {}},                                            // count 1.999
        {100.0, 59.0, data_bytes({0x00, 0x00, 0x00, 0x02})},           // count 2.9 is truncated
        {1000.0, 4294967298.0, data_bytes({0xFF, 0xFF, 0xFF, 0xFF})},  // count 2^32 - 1
        {1000.0, 4294967299.0, {}},
        {1000.0, 4294967298.5, {}},
        {127.0, 1000.0, data_bytes({0x00, 0x00, 0x00, 0x7C})},
        {100.0, -1e9, {}},
        {100.0, kNaN, {}},
        {100.0, kInfinity, {}},
        {100.0, -kInfinity, {}},
        {0.0, 1e9, {}},        // no clock: the count is -3
        {0.0, kInfinity, {}},  // NaN count
        {-100.0, -1e9, data_bytes({0x05, 0xF5, 0xE0, 0xFD})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.clock_mhz) + " MHz, " + std::to_string(c.length_ns) + " ns");
        recording_driver::reset();
        // Replaces the fixture's 100 MHz for this case, and has to precede the load because the
        // count is worked out there.
        board_set_clock_mhz(c.clock_mhz);
        Instruction i = {0, 0, 1, 0, 1, 0, 0, 0, c.length_ns};
        int result = load_instruction(i);
        if (c.length_word.empty()) {
            EXPECT_EQ(result, BOARD_ERR_INVALID_ARGUMENT);
            EXPECT_TRUE(recording_driver::writes().empty());
        } else {
            EXPECT_GE(result, 0);
            Writes expected = data_bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
            EXPECT_EQ(recording_driver::writes(), concat(expected, c.length_word));
        }
    }
}

// A number belongs to an instruction that was really written. The refused one between 0 and 1 uses
// none up, so numbers keep matching positions in instruction memory, which is what branch operands
// rely on.
TEST_F(InstructionWordsTest, NumberingSkipsRejectedInstructions) {
    Instruction bad = kValid;
    bad.opcode = 9;
    EXPECT_EQ(load_instruction(kValid), 0);
    EXPECT_EQ(load_instruction(bad), BOARD_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(load_instruction(kValid), 1);
    EXPECT_EQ(load_instruction(kValid), 2);
    // Loading a register bank does not restart it; only opening instruction memory does.
    board_begin_load(TARGET_FREQUENCY);
    EXPECT_EQ(load_instruction(kValid), 3);
    board_begin_load(TARGET_INSTRUCTIONS);
    EXPECT_EQ(load_instruction(kValid), 0);
}

TEST_F(InstructionWordsTest, NumberingStopsAtTheLargestResult) {
    // Reaching this through loads would take 2^31 of them; the count is set directly instead.
    ddspulse::board_state.instruction_count = INT_MAX - 1;
    // INT_MAX - 1 is the last number given out. Taking it moves the count to INT_MAX, which cannot
    // be raised again without overflow, so the next load is refused before any byte is written.
    EXPECT_EQ(load_instruction(kValid), INT_MAX - 1);
    recording_driver::reset();
    EXPECT_EQ(load_instruction(kValid), BOARD_ERR_INVALID_ARGUMENT);
    EXPECT_TRUE(recording_driver::writes().empty());
    // Reopening instruction memory is the way out of the full state, as it sets the count back to
    // 0.
    board_begin_load(TARGET_INSTRUCTIONS);
    EXPECT_EQ(load_instruction(kValid), 0);
}

// A failure at byte 4 leaves 0x01, 0x01, 0xFF, 0x00 on the bus and returns the driver's value.
TEST_F(InstructionWordsTest, AFailedWriteStopsTheWordAndKeepsTheNumber) {
    const Writes all = concat(data_bytes({0x01, 0x01, 0xFF, 0x00, 0x00, 0x00}), kOneSecondAt100MHz);
    for (std::size_t at = 1; at <= 10; ++at) {
        SCOPED_TRACE("failing at byte " + std::to_string(at));
        // Restarting for every position gives the first load number 0, so the load after the
        // failure must get 1 whichever byte failed.
        board_begin_load(TARGET_INSTRUCTIONS);
        ASSERT_EQ(load_instruction(kValid), 0);
        recording_driver::reset();
        recording_driver::fail_write(at, 42);
        EXPECT_EQ(load_instruction(kValid), 42);
        EXPECT_EQ(recording_driver::writes(), first_writes(all, at));
        // The count moves on only after the tenth byte has succeeded, so the failed attempt used
        // no number. The retry sends the whole word again from its first byte.
        EXPECT_EQ(load_instruction(kValid), 1);
    }
}

// The flags-only form sends zero selects with both channels enabled; the fixed-B form takes A's
// settings and keeps B enabled with select 0. Flags 0x2AA put 2 in the low bits of byte 1, and
// disabling A adds 8, hence 0x02 in the first word and 0x0A in the second.
TEST_F(InstructionWordsTest, ShortFormsFillInTheChannels) {
    const Instruction shorter = {3, 4, 0, 0, 1, 0x2AA, 2, 5, 2e3};
    board_begin_load(TARGET_INSTRUCTIONS);
    recording_driver::reset();
    EXPECT_EQ(board_load_instruction_flags_only(shorter.flags, shorter.opcode, shorter.data,
                                                shorter.length_ns),
              0);
    EXPECT_EQ(board_load_instruction_fixed_b(shorter.freq_reg, shorter.phase_a_reg,
                                             shorter.enable_a, shorter.flags, shorter.opcode,
                                             shorter.data, shorter.length_ns),
              1);
    // 2000 ns at 100 MHz: count 197 (0xC5). Opcode 2 stores 5 - 1.
    EXPECT_EQ(recording_driver::writes(),
              data_bytes({0x00, 0x02, 0xAA, 0x00, 0x00, 0x42, 0x00, 0x00, 0x00, 0xC5,  //
                          0x34, 0x0A, 0xAA, 0x00, 0x00, 0x42, 0x00, 0x00, 0x00, 0xC5}));
    // The short forms go through the same checks as the full one. The total staying at 20 bytes
    // shows that neither refused call wrote anything.
    EXPECT_EQ(board_load_instruction_flags_only(1024, 0, 0, 1e9), BOARD_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(board_load_instruction_fixed_b(16, 0, 1, 0, 0, 0, 1e9), BOARD_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(recording_driver::writes().size(), 20u);
}

// The numbered form writes what the plain form writes, and keeps its result apart from the
// number: a driver failure of 1 can no longer pass for instruction number 1.
TEST_F(InstructionWordsTest, NumberedFormHandsTheNumberBackApartFromTheResult) {
    Instruction bad = kValid;
    bad.flags = 1024;
    board_begin_load(TARGET_INSTRUCTIONS);
    recording_driver::reset();
    ASSERT_EQ(load_instruction(kValid), 0);
    // A copy, because the recording is reset before the numbered form runs and is compared with
    // it.
    const Writes plain = recording_driver::writes();

    board_begin_load(TARGET_INSTRUCTIONS);
    recording_driver::reset();
    // No instruction can get the number -1, so finding it afterwards proves the output was left
    // alone.
    int number = -1;
    EXPECT_EQ(load_instruction_numbered(kValid, &number), 0);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(recording_driver::writes(), plain);

    recording_driver::reset();
    number = -1;
    EXPECT_EQ(load_instruction_numbered(bad, &number), BOARD_ERR_INVALID_ARGUMENT);
    // A missing place for the number is refused before anything is written, although the
    // instruction itself is valid.
    EXPECT_EQ(load_instruction_numbered(kValid, nullptr), BOARD_ERR_INVALID_ARGUMENT);
    EXPECT_TRUE(recording_driver::writes().empty());
    EXPECT_EQ(number, -1);

    // The failure value 1 is also the number this instruction would get. In the plain form the two
    // would look the same; here the result says 1 and the number stays -1.
    recording_driver::fail_write(4, 1);
    EXPECT_EQ(load_instruction_numbered(kValid, &number), 1);
    EXPECT_EQ(number, -1);
    EXPECT_EQ(recording_driver::writes(), first_writes(plain, 4));
    EXPECT_EQ(load_instruction_numbered(kValid, &number), 0);
    // The first instruction took 0, and neither the two refusals nor the failed write used a
    // number, so this one gets 1.
    EXPECT_EQ(number, 1);
}

// The version is packed into one integer, so 1.2.3 would read 10203. Minor and patch must stay
// below 100, or they would carry into the part above and versions would no longer compare in
// order.
TEST(LibraryVersion, IsTheVersionInTheHeader) {
    EXPECT_EQ(board_library_version(), DDSPULSE_VERSION_MAJOR * 10000 +
                                           DDSPULSE_VERSION_MINOR * 100 + DDSPULSE_VERSION_PATCH);
    EXPECT_EQ(DDSPULSE_VERSION_MAJOR, 1);
}

}  // namespace

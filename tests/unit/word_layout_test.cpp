// The word layout's pairs undo each other, and its argument checks name the first bad argument.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "word_layout.h"

namespace {

namespace layout = ddspulse::layout;
using layout::ArgumentFault;

// Checks how instruction fields are packed into words, words into bytes and operands into their
// stored form, by running each pair there and back. A round trip misses a mistake made alike in
// both directions, so bytes and operands are also held to fixed values. The remaining tests cover
// telling a load's target from its opening writes and the order in which arguments are checked.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Comparing one field at a time makes a failure name the field. A field added to InstructionFields
// has to be added here too, or the round trip no longer covers it.
void expect_same_fields(const layout::InstructionFields& a, const layout::InstructionFields& b) {
    EXPECT_EQ(a.freq_reg, b.freq_reg);
    EXPECT_EQ(a.phase_a_reg, b.phase_a_reg);
    EXPECT_EQ(a.enable_a, b.enable_a);
    EXPECT_EQ(a.phase_b_reg, b.phase_b_reg);
    EXPECT_EQ(a.enable_b, b.enable_b);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.opcode, b.opcode);
    EXPECT_EQ(a.stored_operand, b.stored_operand);
    EXPECT_EQ(a.length_word, b.length_word);
}

TEST(WordLayoutTest, DecodingAnEncodedInstructionGivesItsFields) {
    // The second row holds the largest value of each field, so one that spills into its neighbour
    // shows. The flags 0x155 and 0x2AA are alternating bits and their complement, so each of the
    // ten flag bits is seen both set and clear.
    const layout::InstructionFields cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
        {15, 15, 1, 15, 1, 1023, 8, 0xFFFFF, 0xFFFFFFFF},
        {1, 2, 0, 3, 1, 0x155, 6, 0x12345, 99999997},
        {8, 4, 1, 2, 0, 0x2AA, 7, 1, 2},
        {0, 1, 1, 0, 1, 511, 0, 0, 0x05F5E0FD},
    };
    for (const layout::InstructionFields& f : cases) {
        SCOPED_TRACE(::testing::Message() << "flags " << f.flags << ", opcode " << f.opcode);
        expect_same_fields(layout::decode_instruction(layout::encode_instruction(f)), f);
    }
}

// Every 24-bit control and opcode word, not a sample: no bit is dropped or read twice.
TEST(WordLayoutTest, EncodingADecodedWordGivesEveryTwentyFourBitWordBack) {
    // Mismatches are counted and checked once after the loop, as an expectation inside it could
    // print up to 16,777,216 failures.
    std::uint32_t control_mismatches = 0;
    std::uint32_t opcode_mismatches = 0;
    for (std::uint32_t w = 0; w < (1u << 24); ++w) {
        layout::InstructionWords words = {w, w, w};
        layout::InstructionWords again =
            layout::encode_instruction(layout::decode_instruction(words));
        control_mismatches += again.control != w;
        opcode_mismatches += again.opcode != w;
    }
    EXPECT_EQ(control_mismatches, 0u);
    EXPECT_EQ(opcode_mismatches, 0u);
}

TEST(WordLayoutTest, TheGivenOperandIsTheStoredOneUndone) {
    const long long data[] = {0, 1, 2, 3, 0xFFFFF, 0x100000, 0x100001};
    for (int opcode = 0; opcode < 16; ++opcode) {
        for (long long d : data) {
            long long stored = layout::stored_operand(opcode, d);
            // A negative result means the opcode does not take this operand, so there is nothing
            // to undo.
            if (stored < 0) continue;
            EXPECT_EQ(layout::given_operand(opcode, static_cast<std::uint32_t>(stored)), d)
                << "opcode " << opcode;
        }
    }
    // The loop would also pass if neither function shifted the operand, so these lines fix the
    // shift: opcode 2 stores one less, opcode 7 two less, and opcode 6 the value as given.
    EXPECT_EQ(layout::stored_operand(2, 1), 0);
    EXPECT_EQ(layout::stored_operand(7, 2), 0);
    EXPECT_EQ(layout::stored_operand(6, 5), 5);
}

TEST(WordLayoutTest, BytesGoMostSignificantFirstAndComeBackTogether) {
    const std::uint32_t words[] = {0, 0x11223344, 0xFFFFFFFF, 0x80000001, 0x00ABCDEF};
    for (int count = 1; count <= 4; ++count) {
        // Shifting a 32-bit value by 32 is undefined, so four bytes get their mask written out;
        // three bytes give 0xFFFFFF. With a count of 2, 0x11223344 travels as 0x33, 0x44 and comes
        // back as 0x3344.
        const std::uint32_t kept = count == 4 ? 0xFFFFFFFFu : (1u << (8 * count)) - 1u;
        for (std::uint32_t w : words) {
            int bytes[4] = {};
            for (int k = 0; k < count; ++k) bytes[k] = layout::word_byte(w, count, k);
            EXPECT_EQ(layout::word_from_bytes(bytes, count), w & kept) << count << " bytes";
        }
    }
    EXPECT_EQ(layout::word_byte(0x11223344, 4, 0), 0x11);
    EXPECT_EQ(layout::word_byte(0x11223344, 4, 3), 0x44);
    EXPECT_EQ(layout::word_byte(0x112233, 3, 0), 0x11);

    // Ten bytes make one instruction: three of control, three of opcode and four of length, each
    // group with its most significant byte first.
    const int instruction[10] = {0x01, 0x01, 0xFF, 0x12, 0x34, 0x56, 0x05, 0xF5, 0xE0, 0xFD};
    layout::InstructionWords words_of = layout::instruction_words_from_bytes(instruction);
    EXPECT_EQ(words_of.control, 0x0101FFu);
    EXPECT_EQ(words_of.opcode, 0x123456u);
    EXPECT_EQ(words_of.length, 0x05F5E0FDu);
}

TEST(WordLayoutTest, EachLoadOpeningNamesItsTargetAndNoOtherWritesDo) {
    // The loop counts from the first target to the last, so it relies on their values being
    // consecutive.
    for (int target = TARGET_INSTRUCTIONS; target <= TARGET_PHASE_B; ++target) {
        EXPECT_EQ(layout::opened_target(layout::begin_load_writes(target)), target);
    }
    struct Case {
        const char* name;
        layout::BeginLoadWrites writes;
    };
    // Each row must be refused with -1. Word size and target are judged as a pair: 4 is wrong with
    // target 0, 10 is wrong with target 1. The last row shows that the order of the writes counts
    // as well as their values.
    const Case cases[] = {
        {"word size 4 with target 0",
         {{{REG_RESET, 0}, {REG_WORD_BYTES, 4}, {REG_TARGET, 0}, {REG_LOAD_ADDRESS, 0}}}},
        {"word size 10 with target 1",
         {{{REG_RESET, 0}, {REG_WORD_BYTES, 10}, {REG_TARGET, 1}, {REG_LOAD_ADDRESS, 0}}}},
        {"target 4",
         {{{REG_RESET, 0}, {REG_WORD_BYTES, 4}, {REG_TARGET, 4}, {REG_LOAD_ADDRESS, 0}}}},
        {"load address 1",
         {{{REG_RESET, 0}, {REG_WORD_BYTES, 4}, {REG_TARGET, 2}, {REG_LOAD_ADDRESS, 1}}}},
        {"reset of 1",
         {{{REG_RESET, 1}, {REG_WORD_BYTES, 4}, {REG_TARGET, 3}, {REG_LOAD_ADDRESS, 0}}}},
        {"target and word size swapped",
         {{{REG_RESET, 0}, {REG_TARGET, 1}, {REG_WORD_BYTES, 4}, {REG_LOAD_ADDRESS, 0}}}},
    };
    for (const Case& c : cases) EXPECT_EQ(layout::opened_target(c.writes), -1) << c.name;
}

// From the third row on, most rows leave later arguments bad as well, so a check made out of order
// names the wrong one. kNaN stands as the length in many of them, and is reported only when the
// operand before it is good.
TEST(WordLayoutTest, TheFirstArgumentOutOfRangeIsTheOneNamed) {
    struct Case {
        int freq_reg, phase_a_reg, enable_a, phase_b_reg, enable_b, flags, opcode, data;
        // The count is the length in clock cycles less 3. At 100 MHz, 49 ns is 4.9 cycles, which
        // gives 1 and is too short; 5e10 ns is 5e9 cycles, more than a 32-bit word holds.
        double length_ns;
        // The operand limits follow the stored form: opcode 2 refuses 0 and opcode 7 refuses 1,
        // which would both be stored as -1. Opcode 0 refuses 0x100000, yet opcode 7 takes
        // 0x100001, since two less is 0xFFFFF and fits in 20 bits.
        ArgumentFault fault;
    };
    // At 100 MHz, 50 ns is a count of 2, the least accepted.
    const Case cases[] = {
        {0, 1, 1, 0, 1, 511, 0, 0, 50.0, ArgumentFault::none},
        {15, 15, 0, 15, 0, 1023, 8, 0xFFFFF, 1e9, ArgumentFault::none},
        {16, 16, 2, 16, 2, 1024, 9, -1, kNaN, ArgumentFault::freq_reg},
        {-1, 0, 1, 0, 1, 0, 0, 0, 1e9, ArgumentFault::freq_reg},
        {0, 16, 2, 16, 2, 1024, 9, -1, kNaN, ArgumentFault::phase_a_reg},
        {0, 0, 2, 16, 2, 1024, 9, -1, kNaN, ArgumentFault::enable_a},
        {0, 0, 1, 16, 2, 1024, 9, -1, kNaN, ArgumentFault::phase_b_reg},
        {0, 0, 1, 0, -1, 1024, 9, -1, kNaN, ArgumentFault::enable_b},
        {0, 0, 1, 0, 1, 1024, 9, -1, kNaN, ArgumentFault::flags},
        {0, 0, 1, 0, 1, 0, 9, -1, kNaN, ArgumentFault::opcode},
        {0, 0, 1, 0, 1, 0, 2, 0, kNaN, ArgumentFault::operand},
        {0, 0, 1, 0, 1, 0, 7, 1, 1e9, ArgumentFault::operand},
        {0, 0, 1, 0, 1, 0, 0, 0x100000, 1e9, ArgumentFault::operand},
        {0, 0, 1, 0, 1, 0, 7, 0x100001, kNaN, ArgumentFault::length},
        {0, 0, 1, 0, 1, 0, 0, 0, 49.0, ArgumentFault::length},
        {0, 0, 1, 0, 1, 0, 0, 0, 5e10, ArgumentFault::length},
    };
    // Nanoseconds times gigahertz give cycles directly: 100 MHz is 0.1 GHz, so 50 ns is 5 cycles.
    const double clock_ghz = layout::clock_ghz_from_mhz(100.0);
    for (const Case& c : cases) {
        EXPECT_EQ(layout::first_argument_fault(c.freq_reg, c.phase_a_reg, c.enable_a, c.phase_b_reg,
                                               c.enable_b, c.flags, c.opcode, c.data, c.length_ns,
                                               clock_ghz),
                  c.fault)
            << "case " << (&c - cases);
    }
}

}  // namespace

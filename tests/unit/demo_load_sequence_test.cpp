// The demonstration's 71 writes, and what a failure at each of them leaves on the bus.
#include <string>

#include "board_fixture.h"
#include "demo_load_configuration.h"

namespace {

// The demonstration's writes, one entry per library call, for a board at 0x340.
const Writes kCalls[] = {
    {{0x340, 0x00}, {0x342, 0x04}, {0x343, 0x01}, {0x344, 0x00}},
    data_bytes({0x10, 0x00, 0x00, 0x00}),
    data_bytes({0x10, 0x00, 0x00, 0x00}),
    {{0x340, 0x00}, {0x342, 0x04}, {0x343, 0x02}, {0x344, 0x00}},
    data_bytes({0x00, 0x00, 0x00, 0x00}),
    data_bytes({0x40, 0x00, 0x00, 0x00}),
    {{0x340, 0x00}, {0x342, 0x04}, {0x343, 0x03}, {0x344, 0x00}},
    data_bytes({0x00, 0x00, 0x00, 0x00}),
    data_bytes({0x80, 0x00, 0x00, 0x00}),
    {{0x340, 0x00}, {0x342, 0x0A}, {0x343, 0x00}, {0x344, 0x00}},
    data_bytes({0x01, 0x01, 0xFF, 0x00, 0x00, 0x00, 0x05, 0xF5, 0xE0, 0xFD}),
    data_bytes({0x01, 0x0C, 0x00, 0x00, 0x00, 0x08, 0x05, 0xF5, 0xE0, 0xFD}),
    data_bytes({0x01, 0x00, 0x00, 0x00, 0x00, 0x06, 0x05, 0xF5, 0xE0, 0xFD}),
    {{0x347, 0x00}},
};
constexpr std::size_t kFirstInstructionCall = 10;
constexpr std::size_t kLastInstructionCall = 12;

using DemoLoadSequenceTest = BoardTest;

TEST_F(DemoLoadSequenceTest, MakesTheSeventyOneWritesInOrder) {
    demo_load_configuration();
    Writes expected;
    for (const Writes& call : kCalls) expected.insert(expected.end(), call.begin(), call.end());
    ASSERT_EQ(expected.size(), 71u);
    EXPECT_EQ(recording_driver::writes(), expected);
    EXPECT_TRUE(recording_driver::reads().empty());
}

// A failure stops only the call it hits; the sequence goes on with the next call. A failed
// first instruction hands its result to the last one as its operand.
Writes expected_after_failure(std::size_t failing_write, int failure) {
    Writes expected;
    std::size_t position = 0;
    bool first_instruction_failed = false;
    for (std::size_t call = 0; call < std::size(kCalls); ++call) {
        Writes writes = kCalls[call];
        if (call == kLastInstructionCall && first_instruction_failed) {
            if (failure < 0) continue;  // rejected: the operand is out of range
            // The operand is the failure value: opcode word (failure << 4) | 6.
            writes[3].value = failure >> 12 & 0xFF;
            writes[4].value = failure >> 4 & 0xFF;
            writes[5].value = (failure << 4 & 0xF0) | 6;
        }
        std::size_t begin = position;
        position += writes.size();
        if (failing_write > begin && failing_write <= position) {
            writes.resize(failing_write - begin);
            first_instruction_failed = call == kFirstInstructionCall;
        }
        expected.insert(expected.end(), writes.begin(), writes.end());
    }
    return expected;
}

TEST_F(DemoLoadSequenceTest, AFailureAtAnyWriteStopsOnlyItsOwnCall) {
    for (int failure : {5, 0x12345, -3}) {
        for (std::size_t at = 1; at <= 71; ++at) {
            SCOPED_TRACE("failure " + std::to_string(failure) + " at write " + std::to_string(at));
            board_begin_load(TARGET_INSTRUCTIONS);
            recording_driver::reset();
            recording_driver::fail_write(at, failure);
            demo_load_configuration();
            EXPECT_EQ(recording_driver::writes(), expected_after_failure(at, failure));
        }
    }
}

// The same, written out for one case, so the model above is itself checked.
TEST_F(DemoLoadSequenceTest, AFailedFirstInstructionBecomesTheLastOnesOperand) {
    recording_driver::fail_write(45, 5);
    demo_load_configuration();
    const Writes& writes = recording_driver::writes();
    ASSERT_EQ(writes.size(), 71u - 5u);
    EXPECT_EQ(first_writes(Writes(writes.begin() + 55, writes.end()), 10),
              data_bytes({0x01, 0x00, 0x00, 0x00, 0x00, 0x56, 0x05, 0xF5, 0xE0, 0xFD}));
}

}  // namespace

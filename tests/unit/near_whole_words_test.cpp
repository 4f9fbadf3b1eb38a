// Counts and frequency quotients that land within one unit in the last place of a whole number.
//
// The expected words were derived by near_whole_words.py with exact rational arithmetic, never by
// the library; each row's comment names what a wrong build sends instead (fma: the count
// contracted into one fused multiply-add; x87: intermediates held in 80-bit registers; round:
// rounding to nearest instead of truncating). A build that gets any of them wrong fails here.
#include <cstdint>
#include <cstdio>
#include <string>

#include "board_fixture.h"

namespace {

using NearWholeWordsTest = BoardTest;

std::string row_name(double clock_mhz, double value) {
    char name[64];
    std::snprintf(name, sizeof name, "clock %.17g MHz, %.17g", clock_mhz, value);
    return name;
}

TEST_F(NearWholeWordsTest, LengthCounts) {
    struct Case {
        double clock_mhz;
        double length_ns;
        std::uint32_t length_word;
    };
    const Case cases[] = {
        {100.0, 49.99999999999999, 0x00000002},   // fma, x87: refused as too short
        {100.0, 59.99999999999999, 0x00000003},   // fma, x87: 0x00000002
        {100.0, 42949672980.0, 0xFFFFFFFF},       // fma, x87: refused as too long
        {127.0, 8078.740157480314, 0x000003FF},   // fma, x87: 0x000003FE
        {127.0, 16909320078.740156, 0x7FFFFFFF},  // fma, x87: 0x7FFFFFFE
        {127.0, 33818640141.73228, 0xFFFFFFFF},   // fma, x87: 0xFFFFFFFE
        {63.7, 16106.750392464675, 0x000003FF},   // fma, x87: 0x000003FE
        {100.0, 999999999.9999999, 0x05F5E0FD},   // x87: 0x05F5E0FC
        {127.0, 1598.4251968503936, 0x000000C8},  // x87: 0x000000C7
        {100.0, 42949672979.99999, 0xFFFFFFFE},   // round: 0xFFFFFFFF
        {100.0, 10259.999999999998, 0x000003FE},  // round: 0x000003FF
        {100.0, 21474836499.999996, 0x7FFFFFFE},  // round: 0x7FFFFFFF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(row_name(c.clock_mhz, c.length_ns));
        recording_driver::reset();
        board_set_clock_mhz(c.clock_mhz);
        int result = board_load_instruction_flags_only(0, 0, 0, c.length_ns);
        EXPECT_GE(result, 0);
        Writes expected = data_bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
        Writes length = word_bytes(c.length_word);
        expected.insert(expected.end(), length.begin(), length.end());
        EXPECT_EQ(recording_driver::writes(), expected);
    }
}

TEST_F(NearWholeWordsTest, FrequencyQuotients) {
    struct Case {
        double clock_mhz;
        double mhz;
        std::uint32_t word;
    };
    const Case cases[] = {
        {100.0, 6.25, 0x10000000},                  // x87: 0x0FFFFFFF
        {127.0, 63.5, 0x80000000},                  // x87: 0x7FFFFFFF
        {100.0, 99.99999997671694, 0xFFFFFFFF},     // x87: 0xFFFFFFFE
        {127.0, 0.029569580452516675, 0x000F4243},  // x87: 0x000F4242
        {100.0, 6.249999999999999, 0x0FFFFFFF},     // round: 0x10000000
        {127.0, 63.49999999999999, 0x7FFFFFFF},     // round: 0x80000000
        {127.0, 31.749999999999996, 0x3FFFFFFF},    // round: 0x40000000
        {63.7, 63.7, 0xFFFFFFFF},                   // round: 0x00000000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(row_name(c.clock_mhz, c.mhz));
        recording_driver::reset();
        board_set_clock_mhz(c.clock_mhz);
        EXPECT_EQ(board_load_frequency(c.mhz), 0);
        EXPECT_EQ(recording_driver::writes(), word_bytes(c.word));
    }
}

}  // namespace

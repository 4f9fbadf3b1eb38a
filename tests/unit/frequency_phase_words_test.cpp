// Frequency and phase words: the known words, truncation and wrapping, and failed writes.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "board_fixture.h"

namespace {

using FrequencyPhaseWordsTest = BoardTest;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// 6.25 / 100 is 1/16 of 2^32, or 0x10000000. One degree is 2^32 / 360 = 11930464.7, cut to
// 0x00B60B60. All eight bytes go to the one data port, so only their order tells the board which
// is which.
TEST_F(FrequencyPhaseWordsTest, WordsAreSentMostSignificantByteFirst) {
    board_set_clock_mhz(100.0);
    EXPECT_EQ(board_load_frequency(6.25), 0);
    EXPECT_EQ(board_load_phase(1.0), 0);
    EXPECT_EQ(recording_driver::writes(), (Writes{{0x346, 0x10},
                                                  {0x346, 0x00},
                                                  {0x346, 0x00},
                                                  {0x346, 0x00},
                                                  {0x346, 0x00},
                                                  {0x346, 0xB6},
                                                  {0x346, 0x0B},
                                                  {0x346, 0x60}}));
}

// The word is degrees / 360 * 2^32, truncated toward zero and then reduced to its low 32 bits. For
// 450 degrees that is 0x140000000, which leaves 0x40000000, and for -90 it is -0x40000000, which
// leaves 0xC0000000. A value that cannot be converted is sent as a zero word and still reports
// success, so callers get no warning.
TEST_F(FrequencyPhaseWordsTest, PhaseWords) {
    struct Case {
        double degrees;
        std::uint32_t word;
    };
    const Case cases[] = {
        {0.0, 0x00000000},
        {90.0, 0x40000000},
        {180.0, 0x80000000},
        {270.0, 0xC0000000},
        {360.0, 0x00000000},
        {450.0, 0x40000000},
        {-90.0, 0xC0000000},
        {-0.0, 0x00000000},
        {1.0, 0x00B60B60},    // truncated, not rounded
        {-1.0, 0xFF49F4A0},   // truncated toward zero
        {540.0, 0x80000000},  // 1.5 turns wraps
        {kNaN, 0},
        {kInfinity, 0},
        {-kInfinity, 0},
        {360.0 * 2147483648.0, 0},            // 2^63 is out of range
        {-360.0 * 2147483648.0, 0},           // and so is -2^63
        {360.0 * 2147483647.75, 0xC0000000},  // just below 2^63 still converts
        {1e300, 0},
        {std::numeric_limits<double>::denorm_min(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        recording_driver::reset();
        EXPECT_EQ(board_load_phase(c.degrees), 0);
        EXPECT_EQ(recording_driver::writes(), word_bytes(c.word));
    }
}

// The word is the output frequency over the clock, times 2^32, with the same truncation and
// wrapping as a phase. 150 MHz at a 100 MHz clock is 1.5, which leaves 0x80000000. A zero clock is
// not refused: the division gives infinity or NaN, and both become a zero word.
TEST_F(FrequencyPhaseWordsTest, FrequencyWords) {
    struct Case {
        double clock_mhz;
        double mhz;
        std::uint32_t word;
    };
    const Case cases[] = {
        {100.0, 6.25, 0x10000000},
        {100.0, 50.0, 0x80000000},
        {100.0, 100.0, 0x00000000},  // the whole clock is exactly 2^32, which wraps
        {63.7, 63.7, 0xFFFFFFFF},    // 63.7 / 1000 * 1000 falls just short of 63.7
        {127.0, 1.0, 0x02040810},
        {100.0, -6.25, 0xF0000000},
        {100.0, 150.0, 0x80000000},
        {0.0, 5.0, 0},  // an infinite quotient
        {0.0, 0.0, 0},  // NaN
        {-100.0, 6.25, 0xF0000000},
        {100.0, kNaN, 0},
        {100.0, 1e300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.clock_mhz) + " MHz clock, " + std::to_string(c.mhz));
        recording_driver::reset();
        board_set_clock_mhz(c.clock_mhz);
        EXPECT_EQ(board_load_frequency(c.mhz), 0);
        EXPECT_EQ(recording_driver::writes(), word_bytes(c.word));
    }
}

// The quotient must come out as exactly 1. The slightest rounding below it would give 0xFFFFFFFF,
// as 63.7 MHz does above, instead of 0. This makes the order of the floating-point steps part of
// the behaviour, so rearranging them can break it.
TEST_F(FrequencyPhaseWordsTest, TheWholeClockWrapsToZeroForEveryWholeClockUpTo1000MHz) {
    for (int clock = 1; clock <= 1000; ++clock) {
        recording_driver::reset();
        board_set_clock_mhz(clock);
        board_load_frequency(clock);
        // An assertion rather than an expectation, so a broken formula reports its first clock and
        // not up to a thousand of them.
        ASSERT_EQ(recording_driver::writes(), word_bytes(0)) << clock << " MHz";
    }
}

// Both loaders share one signature and are driven through a function pointer. A failure at byte 3
// of the frequency word leaves 0x10, 0x00, 0x00 on the bus, and the fourth byte is never tried.
TEST_F(FrequencyPhaseWordsTest, AFailedWriteStopsTheWord) {
    struct Case {
        const char* name;
        int (*load)(double);
        double value;
        std::uint32_t word;
    };
    const Case cases[] = {{"frequency", board_load_frequency, 6.25, 0x10000000},
                          {"phase", board_load_phase, 90.0, 0x40000000}};
    // Setting the clock once is enough, because resetting the recording leaves the library's own
    // state alone.
    board_set_clock_mhz(100.0);
    for (const Case& c : cases) {
        Writes all = word_bytes(c.word);
        for (std::size_t at = 1; at <= 4; ++at) {
            SCOPED_TRACE(std::string(c.name) + " failing at byte " + std::to_string(at));
            recording_driver::reset();
            recording_driver::fail_write(at, -4);
            EXPECT_EQ(c.load(c.value), -4);
            EXPECT_EQ(recording_driver::writes(), first_writes(all, at));
        }
    }
}

// The same 6.25 MHz is 1/16 of a 100 MHz clock and 1/8 of a 50 MHz one. Changing the clock affects
// later loads only; words already sent are not corrected, so the clock has to be set before
// loading.
TEST_F(FrequencyPhaseWordsTest, TheClockIsTakenAtEachLoad) {
    board_set_clock_mhz(100.0);
    board_load_frequency(6.25);
    board_set_clock_mhz(50.0);
    board_load_frequency(6.25);
    Writes expected = word_bytes(0x10000000);
    Writes second = word_bytes(0x20000000);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(recording_driver::writes(), expected);
}

}  // namespace

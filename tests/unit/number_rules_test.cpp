// The shared rules for reading port bases, whole numbers and real numbers.
#include <gtest/gtest.h>

#include "ddspulse/number_rules.h"
#include "number_spellings.h"

namespace {

using namespace ddspulse::numbers;
using namespace ddspulse_tests;

// Runs the parsers for port bases, whole numbers and real numbers over shared tables of spellings,
// where a row gives a text, whether it is accepted and the value then expected. The output is set
// to 12345 before the call, so one comparison checks both the value of an accepted text and that a
// refused text leaves the output untouched. The whole number parser is also tried at the ends of
// long long.
TEST(NumberRules, PortBaseSpellings) {
    for (const PortBaseSpelling& s : kPortBaseSpellings) {
        unsigned base = 12345;
        EXPECT_EQ(parse_port_base(s.text, &base), s.accepted) << '"' << s.text << '"';
        EXPECT_EQ(base, s.accepted ? s.base : 12345u) << '"' << s.text << '"';
    }
}

TEST(NumberRules, WholeNumberSpellingsWithinTheRangeOfAnInt) {
    for (const WholeNumberSpelling& s : kWholeNumberSpellings) {
        long long value = 12345;
        EXPECT_EQ(parse_whole_number(s.text, -2147483648LL, 2147483647LL, &value), s.accepted)
            << '"' << s.text << '"';
        EXPECT_EQ(value, s.accepted ? s.value : 12345) << '"' << s.text << '"';
    }
}

TEST(NumberRules, WholeNumbersReachTheEndsOfLongLongWithoutOverflow) {
    // 9223372036854775808 does not fit in a long long, so the lowest value is built as the highest
    // one negated, less 1.
    constexpr long long kLow = -9223372036854775807LL - 1;
    constexpr long long kHigh = 9223372036854775807LL;
    long long value = 0;
    EXPECT_TRUE(parse_whole_number("-9223372036854775808", kLow, kHigh, &value));
    EXPECT_EQ(value, kLow);
    EXPECT_TRUE(parse_whole_number("9223372036854775807", kLow, kHigh, &value));
    EXPECT_EQ(value, kHigh);
    EXPECT_FALSE(parse_whole_number("9223372036854775808", kLow, kHigh, &value));
    EXPECT_FALSE(parse_whole_number("-9223372036854775809", kLow, kHigh, &value));
    // 5 fits the type but lies above the limit of 4 passed in, so the caller's range must refuse
    // it.
    EXPECT_FALSE(parse_whole_number("5", 1, 4, &value));
}

TEST(NumberRules, RealNumberSpellings) {
    for (const RealNumberSpelling& s : kRealNumberSpellings) {
        double value = 12345.0;
        EXPECT_EQ(parse_real_number(s.text, &value), s.accepted) << '"' << s.text << '"';
        EXPECT_EQ(value, s.accepted ? s.value : 12345.0) << '"' << s.text << '"';
    }
}

}  // namespace

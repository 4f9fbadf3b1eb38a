// The spellings of numbers that users write, with what each must read as. Every place that reads
// a port base, a whole-number setting or a clock runs the same table, so that the drivers and the
// tools can never come to disagree on a spelling.
#ifndef DDSPULSE_TESTS_NUMBER_SPELLINGS_H
#define DDSPULSE_TESTS_NUMBER_SPELLINGS_H

namespace ddspulse_tests {

struct PortBaseSpelling {
    const char* text;
    bool accepted;
    unsigned base;  // when accepted
};

inline constexpr PortBaseSpelling kPortBaseSpellings[] = {
    {"832", true, 0x340},
    {"0x340", true, 0x340},
    {"0X340", true, 0x340},
    {"0x0340", true, 0x340},
    {"0xAbC", true, 0xabc},
    {"0", true, 0},
    {"0x0", true, 0},
    {"65528", true, 0xfff8},
    {"0xfff8", true, 0xfff8},
    {"768", true, 0x300},
    {"0x00000300", true, 0x300},
    // A leading zero could be octal or hex without its 0x: refused, never guessed.
    {"0340", false, 0},
    {"00", false, 0},
    {"010", false, 0},
    {"65529", false, 0},
    {"0xfff9", false, 0},
    {"0x10000", false, 0},
    {"99999999999999999999999", false, 0},
    {"0x1000000000000000340", false, 0},
    {"", false, 0},
    {"0x", false, 0},
    {"abc", false, 0},
    {"340h", false, 0},
    {"0x34g", false, 0},
    {"-832", false, 0},
    {"+832", false, 0},
    {" 832", false, 0},
    {"832 ", false, 0},
    {"8 32", false, 0},
    {"832.0", false, 0},
    {"0o1500", false, 0},
};

struct WholeNumberSpelling {
    const char* text;
    bool accepted;
    long long value;  // when accepted
};

// Read with the range of an int.
inline constexpr WholeNumberSpelling kWholeNumberSpellings[] = {
    {"0", true, 0},
    {"3", true, 3},
    {"-1", true, -1},
    {"2147483647", true, 2147483647LL},
    {"-2147483648", true, -2147483648LL},
    {"2147483648", false, 0},
    {"-2147483649", false, 0},
    {"99999999999999999999", false, 0},
    {"010", false, 0},
    {"-01", false, 0},
    {"-0", false, 0},
    {"+3", false, 0},
    {" 3", false, 0},
    {"3 ", false, 0},
    {"0x10", false, 0},
    {"3.0", false, 0},
    {"1e3", false, 0},
    {"", false, 0},
    {"-", false, 0},
};

struct RealNumberSpelling {
    const char* text;
    bool accepted;
    double value;  // when accepted
};

inline constexpr RealNumberSpelling kRealNumberSpellings[] = {
    {"100", true, 100.0},   {"62.5", true, 62.5}, {"1e3", true, 1000.0},  {"1E3", true, 1000.0},
    {"2.5e-1", true, 0.25}, {"-40", true, -40.0}, {"0.127", true, 0.127}, {"007", true, 7.0},
    {"0x64", false, 0},     {"inf", false, 0},    {"nan", false, 0},      {"infinity", false, 0},
    {"1e999", false, 0},    {"+100", false, 0},   {" 100", false, 0},     {"100 ", false, 0},
    {"100MHz", false, 0},   {".5", false, 0},     {"5.", false, 0},       {"1e", false, 0},
    {"1e+3", false, 0},     {"", false, 0},       {"-", false, 0},        {"1,5", false, 0},
};

}  // namespace ddspulse_tests

#endif

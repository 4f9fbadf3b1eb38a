// How every program of the project reads a number that a user writes: a port base, a whole-number
// setting, a clock or another real value. One rule per kind of number, written once, so that the
// drivers and the tools agree on what a spelling means and refuse the same ambiguous ones.
//
// Plain C strings and the C library only: the simulator, which needs nothing beyond libc, uses
// these too.
#ifndef DDSPULSE_NUMBER_RULES_H
#define DDSPULSE_NUMBER_RULES_H

#include <cmath>
#include <cstdlib>

#include "board_vocabulary.h"

namespace ddspulse {
namespace numbers {

constexpr unsigned kDefaultPortBase = vocabulary::kDefaultPortBase;
constexpr unsigned kBoardPorts = vocabulary::kBoardPorts;
constexpr unsigned kHighestPortBase = vocabulary::kHighestPortBase;

constexpr const char* kPortBaseRule =
    "a whole number in decimal without a leading zero (768) or hex after 0x (0x300), "
    "from 0 to 65528 (0xfff8)";
// The spellings of the numbers the tools take, none of which can be negative.
constexpr const char* kCountRule = "a whole number in decimal without a sign or a leading zero";
constexpr const char* kPositiveRealRule =
    "a decimal number such as 100, 62.5 or 1e3, without a sign";

// What a board clock can be, and the hint for a value that looks like Hz.
constexpr double kLeastClockMhz = vocabulary::kLeastClockMhz;
constexpr double kMostClockMhz = vocabulary::kMostClockMhz;
constexpr const char* kClockRule = "a number of MHz from " DDSPULSE_FACT_TEXT(
    DDSPULSE_LEAST_CLOCK_MHZ) " to " DDSPULSE_FACT_TEXT(DDSPULSE_MOST_CLOCK_MHZ);
constexpr const char* kLikelyHzInFile = "in Hz? the file's unit is MHz";

namespace detail {

inline int digit_value(char c, unsigned radix) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value >= 0 && static_cast<unsigned>(value) < radix ? value : -1;
}

// At least one digit and nothing else, the value at most `limit` (checked at each digit, so a
// long run of digits cannot overflow).
inline bool parse_digits(const char* digits, unsigned radix, unsigned long long limit,
                         unsigned long long* out) {
    if (*digits == '\0') return false;
    unsigned long long value = 0;
    for (const char* p = digits; *p != '\0'; ++p) {
        int digit = digit_value(*p, radix);
        if (digit < 0) return false;
        unsigned long long d = static_cast<unsigned long long>(digit);
        if (value > (limit - d) / radix) return false;
        value = value * radix + d;
    }
    *out = value;
    return true;
}

inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Skips a run of decimal digits; false when there is none.
inline bool skip_digits(const char** p) {
    if (!is_digit(**p)) return false;
    while (is_digit(**p)) ++*p;
    return true;
}

}  // namespace detail

// A port base: decimal without a leading zero, or 0x (or 0X) and hex digits, from 0 to
// kHighestPortBase. A leading zero could be meant as octal, or as hex without its 0x: it is
// refused, not guessed. Signs, blanks and an empty text are refused too.
inline bool parse_port_base(const char* text, unsigned* base) {
    unsigned long long value = 0;
    bool ok = false;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        ok = detail::parse_digits(text + 2, 16, kHighestPortBase, &value);
    } else if (!(text[0] == '0' && text[1] != '\0')) {
        ok = detail::parse_digits(text, 10, kHighestPortBase, &value);
    }
    if (ok) *base = static_cast<unsigned>(value);
    return ok;
}

// A whole number in decimal from low to high: an optional minus sign, then digits without a
// leading zero ("0" itself is fine). No plus sign, no blanks, no other base.
inline bool parse_whole_number(const char* text, long long low, long long high, long long* out) {
    bool negative = text[0] == '-';
    const char* digits = negative ? text + 1 : text;
    if (digits[0] == '0' && digits[1] != '\0') return false;
    // The magnitude of the lowest long long is one more than the highest.
    constexpr unsigned long long kMostNegative = 9223372036854775808ULL;
    constexpr unsigned long long kMostPositive = 9223372036854775807ULL;
    unsigned long long magnitude = 0;
    if (!detail::parse_digits(digits, 10, negative ? kMostNegative : kMostPositive, &magnitude)) {
        return false;
    }
    if (negative && magnitude == 0) return false;  // "-0" is not how anyone writes zero
    long long value = 0;
    if (negative) {
        value = magnitude == kMostNegative ? -9223372036854775807LL - 1
                                           : -static_cast<long long>(magnitude);
    } else {
        value = static_cast<long long>(magnitude);
    }
    if (value < low || value > high) return false;
    *out = value;
    return true;
}

// A finite real number in decimal notation: an optional minus sign, digits, optionally a point
// and digits, optionally an exponent (e or E, an optional minus sign, digits). No hex, no
// infinity or NaN, no plus sign, no blanks. Read with the C library's correctly rounded
// conversion, after the spelling has been checked, so that strtod's wider grammar never applies.
inline bool parse_real_number(const char* text, double* out) {
    const char* p = text;
    if (*p == '-') ++p;
    if (!detail::skip_digits(&p)) return false;
    if (*p == '.' && !(++p, detail::skip_digits(&p))) return false;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '-') ++p;
        if (!detail::skip_digits(&p)) return false;
    }
    if (*p != '\0') return false;
    char* end = nullptr;
    double value = std::strtod(text, &end);
    if (end != p || !std::isfinite(value)) return false;
    *out = value;
    return true;
}

}  // namespace numbers
}  // namespace ddspulse

#endif

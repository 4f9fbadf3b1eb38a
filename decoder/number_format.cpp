/*
 * Turns numbers into text in buffers of the caller's, with std::string versions on top that use a
 * local buffer of the longest size. std::to_chars does not depend on the locale, so decimals have
 * a point everywhere.
 */
#include "number_format.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace ddspulse::inspect {

std::size_t decimal_into(char* out, std::size_t size, double value) {
    auto [end, error] = std::to_chars(out, out + size, value, std::chars_format::fixed);
    // A value that does not fit becomes a single "?", and with no room at all nothing is written.
    if (error != std::errc()) {
        if (size == 0) return 0;
        *out = '?';
        return 1;
    }
    return static_cast<std::size_t>(end - out);
}

std::string decimal(double value) {
    char text[kLongestDecimal];
    return std::string(text, decimal_into(text, sizeof text, value));
}

std::size_t hex_into(char* out, std::uint64_t value, int digits) {
    static constexpr char kDigits[] = "0123456789abcdef";
    char text[24];
    char* end = text + sizeof text;
    char* p = end;
    // Digits are made from the lowest up, so the text is built backwards from the end. Sixteen
    // digits and "0x" take 18 of the 24 bytes.
    for (int n = 0; value != 0 || n < digits; ++n, value >>= 4) *--p = kDigits[value & 0xf];
    *--p = 'x';
    *--p = '0';
    auto length = static_cast<std::size_t>(end - p);
    std::memcpy(out, p, length);
    return length;
}

DecimalText::DecimalText(long long value)
    : size_(static_cast<std::size_t>(std::to_chars(text_, text_ + sizeof text_, value).ptr -
                                     text_)) {}

std::string hex(std::uint64_t value, int digits) {
    char text[kLongestHex];
    return std::string(text, hex_into(text, value, digits));
}

std::string readable_duration(double ns) {
    struct Unit {
        double ns;
        const char* name;
    };
    static constexpr Unit kUnits[] = {{1e9, "s"}, {1e6, "ms"}, {1e3, "us"}};
    for (const Unit& unit : kUnits) {
        if (ns >= unit.ns) return decimal(ns / unit.ns) + " " + unit.name;
    }
    // Reached below 1000 ns, and so also for 0 and fractions: 0.5 gives "0.5 ns".
    return decimal(ns) + " ns";
}

}  // namespace ddspulse::inspect

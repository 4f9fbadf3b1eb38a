/*
 * Turns doubles, integers and durations into the text that the reports print.
 */
#include "number_format.h"

#include <charconv>
#include <cstdio>

namespace ddspulse::inspect {

std::string decimal(double value) {
    // The longest fixed forms, those of the tiniest doubles, stay under 340 characters, so 400
    // hold them.
    char text[400];
    auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (error != std::errc()) return "?";
    return std::string(text, end);
}

std::string hex(std::uint64_t value, int digits) {
    static constexpr char kDigits[] = "0123456789abcdef";
    char text[24];
    char* end = text + sizeof text;
    char* p = end;
    // Digits go in from the end backwards: 0xa with two digits stores 'a', then a padding '0'.
    for (int n = 0; value != 0 || n < digits; ++n, value >>= 4) *--p = kDigits[value & 0xf];
    *--p = 'x';
    *--p = '0';
    return std::string(p, end);
}

std::string readable_duration(double ns) {
    struct Unit {
        double ns;
        const char* name;
    };
    static constexpr Unit kUnits[] = {{1e9, "s"}, {1e6, "ms"}, {1e3, "us"}};
    for (const Unit& unit : kUnits) {
        // The largest unit is tried first: 1500 passes over s and ms and gives "1.5 us".
        if (ns >= unit.ns) return decimal(ns / unit.ns) + " " + unit.name;
    }
    return decimal(ns) + " ns";
}

}  // namespace ddspulse::inspect

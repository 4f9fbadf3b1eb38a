#include "number_format.h"

#include <charconv>
#include <cstdio>

namespace ddspulse::inspect {

std::string decimal(double value) {
    char text[400];
    auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (error != std::errc()) return "?";
    return std::string(text, end);
}

std::string hex(std::uint64_t value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%0*llx", digits, static_cast<unsigned long long>(value));
    return text;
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
    return decimal(ns) + " ns";
}

}  // namespace ddspulse::inspect

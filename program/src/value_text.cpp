#include "value_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace ddspulse::program {

std::string shortest(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char text[64];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : "?";
}

std::string decimal(double value) {
    if (!std::isfinite(value)) return shortest(value);
    char text[400];
    auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return error == std::errc() ? std::string(text, end) : "?";
}

std::string hex_text(std::uint64_t value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%0*llx", digits, static_cast<unsigned long long>(value));
    return text;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            // Control characters, DEL among them, which TOML allows only escaped.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string listed(const std::vector<std::string>& items) {
    if (items.empty()) return "none";
    std::string out = items[0];
    for (std::size_t k = 1; k < items.size(); ++k) {
        out += (k + 1 == items.size() ? " and " : ", ") + items[k];
    }
    return out;
}

}  // namespace ddspulse::program

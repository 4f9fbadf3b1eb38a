#include "value_text.h"

#include <algorithm>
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

// As "0x%0*llx" writes it, without the cost of a format: a listing writes several a line.
std::string hex_text(std::uint64_t value, int digits) {
    char text[24];
    auto [end, error] = std::to_chars(text, text + sizeof text, value, 16);
    (void)error;  // 16 hex digits at most: always room
    std::size_t written = static_cast<std::size_t>(end - text);
    std::size_t width = digits > 0 ? static_cast<std::size_t>(digits) : 0;
    std::string out = "0x";
    if (written < width) out.append(width - written, '0');
    out.append(text, written);
    return out;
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

namespace {

// The bytes of a name that are shown: at most kNameBytesShown, ending before a character.
std::size_t shown_bytes(const std::string& name) {
    if (name.size() <= kNameBytesShown) return name.size();
    std::size_t cut = kNameBytesShown;
    // UTF-8 continuation bytes are 10xxxxxx, three at most after a character's first byte: the
    // cut goes before the character they belong to.
    constexpr std::size_t kMostContinuations = 3;
    while (cut > kNameBytesShown - kMostContinuations &&
           (static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80) {
        --cut;
    }
    return cut;
}

}  // namespace

std::string quoted_short(const std::string& name) {
    std::size_t shown = shown_bytes(name);
    return shown == name.size() ? quoted(name) : quoted(name.substr(0, shown)) + "...";
}

std::string short_name(const std::string& name) {
    std::size_t shown = shown_bytes(name);
    return shown == name.size() ? name : name.substr(0, shown) + "...";
}

std::string first_names(const std::vector<std::string>& first, std::size_t total) {
    std::size_t shown = std::min({first.size(), total, kNamesShown});
    std::vector<std::string> items;
    items.reserve(shown + 1);
    for (std::size_t k = 0; k < shown; ++k) items.push_back(quoted_short(first[k]));
    if (total > shown) items.push_back(std::to_string(total - shown) + " more");
    return listed(items);
}

}  // namespace ddspulse::program

/*
 * Puts the start of a line in quotes for a message, with bytes that would not show, or would
 * disturb the text around them, written as escapes. The text is taken a character at a time up to
 * a limit, each non-ASCII sequence checked for its form and visibility, and the full size is added
 * when something was left out.
 */
#include "line_quote.h"

#include <cstdint>
#include <cstdio>

namespace ddspulse::inspect {
namespace {

// Characters that show nothing, or change how the text around them is shown.
bool invisible(std::uint32_t c) {
    return (c >= 0x80 && c <= 0x9f) || c == 0xad || c == 0x61c || c == 0x180e ||
           (c >= 0x200b && c <= 0x200f) || (c >= 0x2028 && c <= 0x202e) ||
           (c >= 0x2060 && c <= 0x206f) || c == 0xfeff || (c >= 0xfff9 && c <= 0xfffb) ||
           (c >= 0xe0000 && c <= 0xe007f);
}

// The length of the well-formed UTF-8 sequence at the start of `text`, and its code point;
// 0 when it is not one.
std::size_t utf8_sequence(std::string_view text, std::uint32_t& code) {
    auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    std::uint8_t lead = byte(0);
    std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
    if (length == 0 || lead > 0xf4 || text.size() < length) return 0;
    // Keeps the lead's own bits: 0xe2 has length 3, so the mask is 0x0f and leaves 2; with 0x82
    // and 0xac the loop makes 0x20ac.
    code = lead & (0x7fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xc0) != 0x80) return 0;
        code = code << 6 | (byte(k) & 0x3fu);
    }
    // The least code point for each length: 0xc0 0x80 would give 0, below 0x80, and is refused as
    // overlong.
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    bool overlong = code < kLeast[length];
    bool surrogate = code >= 0xd800 && code <= 0xdfff;
    if (overlong || surrogate || code > 0x10ffff) return 0;
    return length;
}

void append_escaped(std::string& out, std::string_view bytes) {
    for (char c : bytes) {
        char text[8];
        std::snprintf(text, sizeof text, "\\x%02x",
                      static_cast<unsigned>(static_cast<std::uint8_t>(c)));
        out += text;
    }
}

}  // namespace

std::string quoted_line(std::string_view text, std::size_t full_bytes) {
    std::string out = "\"";
    std::size_t shown = 0;
    std::size_t at = 0;
    while (at < text.size() && shown < kQuotedCharacters) {
        auto c = static_cast<std::uint8_t>(text[at]);
        std::size_t length = 1;
        std::uint32_t code = 0;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else if (c >= 0x80 && (length = utf8_sequence(text.substr(at), code)) != 0 &&
                   !invisible(code)) {
            out.append(text.substr(at, length));
        } else {
            // An ill-formed byte is escaped alone, an invisible character as all its bytes; either
            // counts as one character shown.
            length = length == 0 ? 1 : length;
            append_escaped(out, text.substr(at, length));
        }
        at += length;
        ++shown;
    }
    out += '"';
    // `text` may itself be only the start of the line, so `full_bytes` is compared as well.
    if (at < text.size() || full_bytes > text.size()) {
        out += "... (" + std::to_string(full_bytes) + " bytes)";
    }
    return out;
}

}  // namespace ddspulse::inspect

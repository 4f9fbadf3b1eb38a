// Where well-formed UTF-8 begins and ends: what the JSON report and the diagram can pass on as
// it is, and what they must replace.
#ifndef DDSPULSE_INSPECT_UTF8_LENGTH_H
#define DDSPULSE_INSPECT_UTF8_LENGTH_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ddspulse::inspect {

// The bytes of a well-formed UTF-8 sequence at the start of `text`, or 0.
inline std::size_t utf8_length(std::string_view text) {
    if (text.empty()) return 0;
    auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    std::uint8_t lead = byte(0);
    std::size_t length = lead < 0x80    ? 1
                         : lead >= 0xf0 ? 4
                         : lead >= 0xe0 ? 3
                         : lead >= 0xc2 ? 2
                                        : 0;
    if (length == 0 || lead > 0xf4 || text.size() < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xc0) != 0x80) return 0;
    }
    // Overlong three- and four-byte forms, surrogates and code points above U+10FFFF.
    if (lead == 0xe0 && byte(1) < 0xa0) return 0;
    if (lead == 0xed && byte(1) >= 0xa0) return 0;
    if (lead == 0xf0 && byte(1) < 0x90) return 0;
    if (lead == 0xf4 && byte(1) >= 0x90) return 0;
    return length;
}

}  // namespace ddspulse::inspect

#endif

// A line of the trace as a message quotes it: every byte that a terminal would hide, swallow or
// act on written as \xNN, and a long line cut, with its length.
#ifndef DDSPULSE_INSPECT_LINE_QUOTE_H
#define DDSPULSE_INSPECT_LINE_QUOTE_H

#include <cstddef>
#include <string>
#include <string_view>

namespace ddspulse::inspect {

// Characters of a line that a message shows; the rest is cut.
constexpr std::size_t kQuotedCharacters = 80;

// "kx_outp 0x0346 \x00" in quotes; `"` and `\` escaped with a backslash; printable UTF-8 kept;
// controls, a byte-order mark, invisible and direction-changing characters and bytes that are
// not UTF-8 as \xNN. When `text` holds more than kQuotedCharacters characters, or is only the
// first bytes of a line of `full_bytes` bytes, the quote ends with `... (N bytes)`.
std::string quoted_line(std::string_view text, std::size_t full_bytes);
inline std::string quoted_line(std::string_view text) {
    return quoted_line(text, text.size());
}

}  // namespace ddspulse::inspect

#endif

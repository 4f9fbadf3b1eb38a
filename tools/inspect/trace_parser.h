// Reads a trace in the board simulator's format: one driver call per line.
#ifndef DDSPULSE_INSPECT_TRACE_PARSER_H
#define DDSPULSE_INSPECT_TRACE_PARSER_H

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>

#include "trace_call.h"

namespace ddspulse::inspect {

struct TraceError {
    int line;
    std::string message;  // what was expected and what the line holds, quoted escaped
};

// The longest line that is read whole; a longer one is not a driver call.
constexpr std::size_t kLongestLine = 4096;

namespace detail {

// The value of a lower-case hex digit, or -1.
struct HexDigits {
    signed char value[256];
    constexpr HexDigits() : value() {
        for (int c = 0; c < 256; ++c) {
            value[c] = static_cast<signed char>(c >= '0' && c <= '9'   ? c - '0'
                                                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                                       : -1);
        }
    }
    int operator()(char c) const { return value[static_cast<unsigned char>(c)]; }
};
inline constexpr HexDigits kHexDigit;

}  // namespace detail

// The line almost every trace is made of, "kx_outp 0x0346 0x10 -> 0", read without the general
// scanner: false for any other line.
inline bool parse_plain_write(std::string_view text, int line, TraceCall& call) {
    constexpr std::size_t kLength = 24;  // "kx_outp 0x.... 0x.. -> 0"
    const char* t = text.data();
    if (text.size() != kLength || std::memcmp(t, "kx_outp 0x", 10) != 0 ||
        std::memcmp(t + 14, " 0x", 3) != 0 || std::memcmp(t + 19, " -> 0", 5) != 0) {
        return false;
    }
    int d[6] = {detail::kHexDigit(t[10]), detail::kHexDigit(t[11]), detail::kHexDigit(t[12]),
                detail::kHexDigit(t[13]), detail::kHexDigit(t[17]), detail::kHexDigit(t[18])};
    if ((d[0] | d[1] | d[2] | d[3] | d[4] | d[5]) < 0) return false;
    call = {CallKind::PortWrite, line, d[0] << 12 | d[1] << 8 | d[2] << 4 | d[3], d[4] << 4 | d[5],
            0};
    return true;
}

// One line without its line end; a TraceError when it is not in the trace format. `text` may
// be the first bytes only of a line of `full_bytes` bytes.
std::variant<TraceCall, TraceError> parse_trace_line(std::string_view text, int line,
                                                     std::size_t full_bytes);
inline std::variant<TraceCall, TraceError> parse_trace_line(std::string_view text, int line) {
    return parse_trace_line(text, line, text.size());
}

}  // namespace ddspulse::inspect

#endif

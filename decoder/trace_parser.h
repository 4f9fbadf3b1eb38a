// Reads a trace in the board simulator's format: one driver call per line.
#ifndef DDSPULSE_INSPECT_TRACE_PARSER_H
#define DDSPULSE_INSPECT_TRACE_PARSER_H

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>

#include "board_vocabulary.h"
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

// Where the fields of a port call's line lie, from the vocabulary's tokens: the call's name, a
// blank, the port as 0x and its digits; for a write a blank, 0x and the value's digits; then
// the arrow before the result.
struct PortCallLayout {
    std::string_view name;
    bool has_value;

    constexpr std::size_t port_digits() const { return name.size() + 3; }
    constexpr std::size_t value_digits() const {
        return port_digits() + vocabulary::kTracePortDigits + 3;
    }
    constexpr std::size_t arrow() const {
        return has_value ? value_digits() + vocabulary::kTraceValueDigits
                         : port_digits() + vocabulary::kTracePortDigits;
    }
    constexpr std::size_t result() const { return arrow() + kArrow.size(); }

    // The name, the port's 0x, the value's blank and 0x, and the arrow are where they belong.
    bool frames(const char* t) const {
        std::size_t port = port_digits();
        return std::memcmp(t, name.data(), name.size()) == 0 && t[port - 3] == ' ' &&
               t[port - 2] == '0' && t[port - 1] == 'x' &&
               (!has_value || (t[value_digits() - 3] == ' ' && t[value_digits() - 2] == '0' &&
                               t[value_digits() - 1] == 'x')) &&
               std::memcmp(t + arrow(), kArrow.data(), kArrow.size()) == 0;
    }

    static constexpr std::string_view kArrow = vocabulary::kTraceResultArrow;
};

inline constexpr PortCallLayout kWriteLayout{vocabulary::kTraceWrite, true};
inline constexpr PortCallLayout kReadLayout{vocabulary::kTraceRead, false};

// The bytes of the line almost every trace is made of, "kx_outp 0x0346 0x10 -> 0".
inline constexpr std::size_t kPlainWriteBytes = kWriteLayout.result() + 1;

// That line read without the general scanner: false for any other line.
inline bool parse_plain_write(std::string_view text, int line, TraceCall& call) {
    constexpr std::size_t kLength = kPlainWriteBytes;
    constexpr std::size_t p = kWriteLayout.port_digits();
    constexpr std::size_t v = kWriteLayout.value_digits();
    const char* t = text.data();
    if (text.size() != kLength || !kWriteLayout.frames(t) || t[kLength - 1] != '0') return false;
    int d[6] = {detail::kHexDigit(t[p]),     detail::kHexDigit(t[p + 1]),
                detail::kHexDigit(t[p + 2]), detail::kHexDigit(t[p + 3]),
                detail::kHexDigit(t[v]),     detail::kHexDigit(t[v + 1])};
    if ((d[0] | d[1] | d[2] | d[3] | d[4] | d[5]) < 0) return false;
    call = {CallKind::PortWrite, line, d[0] << 12 | d[1] << 8 | d[2] << 4 | d[3], d[4] << 4 | d[5],
            0};
    return true;
}

// A result of one to nine decimal digits, with a minus sign before it when negative, that is
// the whole of `text`; false for any other, which the general scanner reads or refuses.
inline bool parse_short_result(std::string_view text, int& result) {
    bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty() || text.size() > 9) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    result = negative ? -value : value;
    return true;
}

// The lines that a failed or foreign load is made of, "kx_outp 0x0346 0x10 -> -5" and
// "kx_inp 0x0340 -> 0" with a short result, read without the general scanner: false for any
// other line.
inline bool parse_plain_port_call(std::string_view text, int line, TraceCall& call) {
    const char* t = text.data();
    // The value of `count` hex digits from `at` on, or -1.
    auto hex = [t](std::size_t at, std::size_t count) {
        int value = 0;
        for (std::size_t k = at; k < at + count; ++k) {
            int digit = detail::kHexDigit(t[k]);
            if (digit < 0) return -1;
            value = value * 16 + digit;
        }
        return value;
    };
    int result = 0;
    if (text.size() > kReadLayout.result() && kReadLayout.frames(t)) {
        int port = hex(kReadLayout.port_digits(), vocabulary::kTracePortDigits);
        if (port < 0 || !parse_short_result(text.substr(kReadLayout.result()), result)) {
            return false;
        }
        call = {CallKind::PortRead, line, port, 0, result};
        return true;
    }
    if (text.size() > kWriteLayout.result() && kWriteLayout.frames(t)) {
        int port = hex(kWriteLayout.port_digits(), vocabulary::kTracePortDigits);
        int value = hex(kWriteLayout.value_digits(), vocabulary::kTraceValueDigits);
        if (port < 0 || value < 0 ||
            !parse_short_result(text.substr(kWriteLayout.result()), result)) {
            return false;
        }
        call = {CallKind::PortWrite, line, port, value, result};
        return true;
    }
    return false;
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

/*
 * Turns one line of a trace into a driver call, or into an error that says what was expected and
 * quotes the line. Two quick readers for the common port calls go first; their false means no more
 * than that the line is not of their shape, so the general scanner then decides and words the
 * error. LineScanner eats the line from the front, which is why the fields have to be asked for in
 * the order they are written.
 */
#include "trace_parser.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "line_quote.h"

namespace ddspulse::inspect {
namespace {

// Kept in 64 bits so that adding 1, for the magnitude of the lowest int, does not overflow.
constexpr std::int64_t kIntMax = 2147483647;

// Reads the fields of one line from left to right.
class LineScanner {
  public:
    explicit LineScanner(std::string_view text) : rest_(text) {}

    bool literal(std::string_view word) {
        // substr stops at the end of a short rest, and a mismatch takes nothing, so another word
        // can be tried on the same text.
        if (rest_.substr(0, word.size()) != word) return false;
        rest_.remove_prefix(word.size());
        return true;
    }

    // Lower-case hex digits after "0x": exactly `digits` of them, or at least `digits`
    // when `at_least` is set. The magnitude must fit `limit`.
    std::optional<std::int64_t> hex(std::size_t digits, bool at_least, std::int64_t limit) {
        if (!literal("0x")) return std::nullopt;
        std::size_t n = 0;
        std::int64_t value = 0;
        while (n < rest_.size() && is_hex_digit(rest_[n])) {
            value = value * 16 + hex_digit_value(rest_[n]);
            // Checked at each digit: with limits up to 2147483648 the next step cannot overflow 64
            // bits, however many digits follow.
            if (value > limit) return std::nullopt;
            ++n;
        }
        // With four exact digits 0x346 and 0x00346 are both refused; with at least two, 0x100
        // passes as 256.
        if (n < digits || (!at_least && n != digits)) return std::nullopt;
        rest_.remove_prefix(n);
        return value;
    }

    // A signed decimal int that ends the line.
    std::optional<int> decimal_to_end() {
        std::string_view digits = rest_;
        bool negative = !digits.empty() && digits.front() == '-';
        if (negative) digits.remove_prefix(1);
        // Ten digits are enough for any int and keep the sum far inside 64 bits.
        if (digits.empty() || digits.size() > 10) return std::nullopt;
        std::int64_t value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        // -2147483648 passes and 2147483648 does not; the sign is applied in 64 bits, before the
        // cast.
        if (value > kIntMax + (negative ? 1 : 0)) return std::nullopt;
        rest_ = {};
        return static_cast<int>(negative ? -value : value);
    }

  private:
    static bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
    static int hex_digit_value(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

    std::string_view rest_;
};

TraceError expected(int line, std::string_view what, std::string_view text,
                    std::size_t full_bytes) {
    return {line, "expected " + std::string(what) + ", got " + quoted_line(text, full_bytes)};
}

TraceError expected(int line, std::string_view what, std::string_view text) {
    return expected(line, what, text, text.size());
}

constexpr std::string_view kCallNames =
    "a driver call: InitMorvix, CloseMorvix, kx_outp or kx_inp, e.g. "
    "\"kx_outp 0x0340 0x00 -> 0\"";
constexpr std::string_view kPort = "the port as 0x and four lower-case hex digits, e.g. 0x0346";
constexpr std::string_view kValue =
    "after the port a blank and the value as 0x and at least two lower-case hex digits "
    "(a minus sign before it when negative), e.g. 0x0a";
constexpr std::string_view kResult =
    "\" -> \" and the result as a signed decimal int ending the line, e.g. \" -> 0\"";

// The last step of each kind of call; the result has to use up the line, so anything after it is
// an error.
std::variant<TraceCall, TraceError> finish(LineScanner& scan, TraceCall call,
                                           std::string_view text) {
    if (!scan.literal(vocabulary::kTraceResultArrow)) return expected(call.line, kResult, text);
    std::optional<int> result = scan.decimal_to_end();
    if (!result) return expected(call.line, kResult, text);
    call.result = *result;
    return call;
}

std::variant<TraceCall, TraceError> parse_port_call(LineScanner& scan, CallKind kind, int line,
                                                    std::string_view text) {
    TraceCall call = {kind, line, 0, 0, 0};
    std::optional<std::int64_t> port = scan.hex(vocabulary::kTracePortDigits, false, 0xFFFF);
    if (!port) return expected(line, kPort, text);
    call.port = static_cast<int>(*port);
    if (kind == CallKind::PortWrite) {
        if (!scan.literal(" ")) return expected(line, kValue, text);
        bool negative = scan.literal("-");
        std::optional<std::int64_t> value =
            scan.hex(vocabulary::kTraceValueDigits, true, kIntMax + (negative ? 1 : 0));
        // A minus sign goes with a nonzero value: -0x01 is -1, -0x00 is refused.
        if (!value || (negative && *value == 0)) return expected(line, kValue, text);
        call.value = static_cast<int>(negative ? -*value : *value);
    }
    return finish(scan, call, text);
}

}  // namespace

std::variant<TraceCall, TraceError> parse_trace_line(std::string_view text, int line,
                                                     std::size_t full_bytes) {
    // Refused before parsing, as the first bytes of a longer line could pass for a whole call.
    if (full_bytes > text.size() || full_bytes > kLongestLine) {
        return expected(line, "a driver call, at most " + std::to_string(kLongestLine) + " bytes",
                        text, full_bytes);
    }
    TraceCall plain{};
    // A value of three digits, as in "kx_outp 0x0340 0x100 -> 0", fails both and is read by the
    // scanner below.
    if (parse_plain_write(text, line, plain) || parse_plain_port_call(text, line, plain)) {
        return plain;
    }
    LineScanner scan(text);
    if (scan.literal(vocabulary::kTraceOpen))
        return finish(scan, {CallKind::DriverOpen, line, 0, 0, 0}, text);
    if (scan.literal(vocabulary::kTraceClose)) {
        return finish(scan, {CallKind::DriverClose, line, 0, 0, 0}, text);
    }
    if (scan.literal(vocabulary::kTraceWrite) && scan.literal(" ")) {
        return parse_port_call(scan, CallKind::PortWrite, line, text);
    }
    if (scan.literal(vocabulary::kTraceRead) && scan.literal(" ")) {
        return parse_port_call(scan, CallKind::PortRead, line, text);
    }
    return expected(line, kCallNames, text);
}

}  // namespace ddspulse::inspect

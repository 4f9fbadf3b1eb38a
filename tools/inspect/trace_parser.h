// Reads a trace in the board simulator's format: one driver call per line.
#ifndef DDSPULSE_INSPECT_TRACE_PARSER_H
#define DDSPULSE_INSPECT_TRACE_PARSER_H

#include <cstddef>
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

// The line almost every trace is made of, "kx_outp 0x0346 0x10 -> 0", read without the general
// scanner: false for any other line.
bool parse_plain_write(std::string_view text, int line, TraceCall& call);

// One line without its line end; a TraceError when it is not in the trace format. `text` may
// be the first bytes only of a line of `full_bytes` bytes.
std::variant<TraceCall, TraceError> parse_trace_line(std::string_view text, int line,
                                                     std::size_t full_bytes);
inline std::variant<TraceCall, TraceError> parse_trace_line(std::string_view text, int line) {
    return parse_trace_line(text, line, text.size());
}

}  // namespace ddspulse::inspect

#endif

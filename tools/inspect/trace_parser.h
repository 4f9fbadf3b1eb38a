// Reads a trace in the board simulator's format: one driver call per line.
#ifndef DDSPULSE_INSPECT_TRACE_PARSER_H
#define DDSPULSE_INSPECT_TRACE_PARSER_H

#include <istream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "trace_call.h"

namespace ddspulse::inspect {

struct TraceError {
    int line;
    std::string message;  // what was expected and what the line holds
};

// One line without its line end; a TraceError when it is not in the trace format.
std::variant<TraceCall, TraceError> parse_trace_line(std::string_view text, int line);

// Every line of a trace, or the first line that is not in the format.
std::variant<std::vector<TraceCall>, TraceError> read_trace(std::istream& in);

}  // namespace ddspulse::inspect

#endif

// A whole trace decoded from its bytes, and what a refusal or a warning says, as ddspulse-inspect
// and the C interface both tell it.
#ifndef DDSPULSE_DECODER_TRACE_DECODING_H
#define DDSPULSE_DECODER_TRACE_DECODING_H

#include <optional>
#include <string>
#include <vector>

#include "board_contents.h"
#include "byte_source.h"
#include "report_settings.h"

namespace ddspulse::inspect {

// Fills `contents` from the trace's bytes; the message when the trace is refused (it cannot be
// read, or a line is not in the format). A trace cut short leaves a warning, not a refusal.
std::optional<std::string> decode_trace_bytes(ByteSource& bytes, int port_base,
                                              const std::string& trace_name,
                                              BoardContents& contents);

// A program file carries no warnings of its own: these lines tell them, ending with what they
// mean for the file; none when the trace has no warnings.
std::vector<std::string> program_file_warnings(const BoardContents& contents,
                                               const ReportSettings& settings);

}  // namespace ddspulse::inspect

#endif

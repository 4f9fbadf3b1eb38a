// Standard input, output and error as a tool finds them: one that the caller closed is given
// /dev/null (NUL on Windows) in its place, so that no file the tool opens later takes its number
// and receives the tool's messages.
#ifndef DDSPULSE_TOOLS_STANDARD_STREAMS_H
#define DDSPULSE_TOOLS_STANDARD_STREAMS_H

namespace ddspulse::tools {

constexpr unsigned kStandardInputClosed = 1;
constexpr unsigned kStandardOutputClosed = 2;
constexpr unsigned kStandardErrorClosed = 4;

// Call first in main. Returns which of the three were closed (the bits above), so that the
// tool can report reading a closed input, or writing a closed output, as the error it is.
unsigned claim_standard_streams();

}  // namespace ddspulse::tools

#endif

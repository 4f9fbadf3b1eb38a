// The command line of ddspulse-inspect: options, input, reports and exit status.
#ifndef DDSPULSE_INSPECT_INSPECT_CLI_H
#define DDSPULSE_INSPECT_INSPECT_CLI_H

#include <istream>
#include <ostream>

namespace ddspulse::inspect {

constexpr int kExitDecoded = 0;
constexpr int kExitWarnings = 1;  // decoded, but the trace does not fit the library's writes
constexpr int kExitError = 2;     // bad option, unreadable file, or a line not in the format

// `in` is read for the trace name "-". Returns the exit status.
int run_inspect(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                std::ostream& err);

}  // namespace ddspulse::inspect

#endif

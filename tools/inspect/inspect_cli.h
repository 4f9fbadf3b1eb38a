// The command line of ddspulse-inspect: options, input, reports and exit status.
#ifndef DDSPULSE_INSPECT_INSPECT_CLI_H
#define DDSPULSE_INSPECT_INSPECT_CLI_H

#include <istream>
#include <optional>
#include <ostream>

#include "byte_source.h"
#include "file_identity.h"

namespace ddspulse::inspect {

constexpr int kExitDecoded = 0;
constexpr int kExitWarnings = 1;  // decoded, but the trace does not fit the library's writes
constexpr int kExitError = 2;     // bad option, unreadable file, or a line not in the format

// The files behind the process's standard input and output, where they are files: a report is
// never written into the trace it reads.
struct StandardFiles {
    std::optional<FileId> input;
    std::optional<FileId> output;
    unsigned closed = 0;  // the streams the process began without: claim_standard_streams()
    // Standard input's own descriptor, so that a read error is told from the end of the trace;
    // `in` is read where there is none.
    ByteSource* input_bytes = nullptr;
};

// `in` is read for the trace name "-". Returns the exit status.
int run_inspect(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                std::ostream& err, const StandardFiles& files = {});

}  // namespace ddspulse::inspect

#endif

// The command line of ddspulse-load: options, the program file, the check, the load and the
// exit status.
#ifndef DDSPULSE_LOAD_LOAD_CLI_H
#define DDSPULSE_LOAD_LOAD_CLI_H

#include <istream>
#include <ostream>

namespace ddspulse::load {

constexpr int kExitFailed = 1;   // the driver did not open, or a write failed
constexpr int kExitRefused = 2;  // a bad option or file, or a program that fails the check

// `in` is read for the program name "-"; `closed_streams` says which standard streams the
// caller had closed (tools::claim_standard_streams). Returns the exit status: after a load, the
// driver's close result, as the demonstration does.
int run_load(int argc, const char* const* argv, std::istream& in, std::ostream& out,
             std::ostream& err, unsigned closed_streams);

}  // namespace ddspulse::load

#endif

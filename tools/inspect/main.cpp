// ddspulse-inspect: shows what a trace of driver calls loaded into the board.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "inspect_cli.h"
#include "standard_streams.h"
#include "tool_main.h"

namespace {

// Some file systems (a network share, a full disk) refuse a report's last bytes only when its
// file is closed: that fails the run like any other write.
int close_standard_output(int status) {
    errno = 0;
    bool written = static_cast<bool>(std::cout.flush()) && std::fflush(stdout) == 0;
    written = ::close(STDOUT_FILENO) == 0 && written;
    if (written || status == ddspulse::inspect::kExitError) return status;
    std::cerr << "ddspulse-inspect: cannot write the report to standard output"
              << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) << '\n';
    return ddspulse::inspect::kExitError;
}

}  // namespace

int ddspulse_tool_main(int argc, char** argv) {
    using namespace ddspulse::inspect;
    unsigned closed = ddspulse::tools::claim_standard_streams();
    FileBytes standard_input;
    standard_input.read_descriptor(STDIN_FILENO);
    StandardFiles files{file_identity_of(STDIN_FILENO), file_identity_of(STDOUT_FILENO), closed,
                        &standard_input};
    return close_standard_output(run_inspect(argc, argv, std::cin, std::cout, std::cerr, files));
}

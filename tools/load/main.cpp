// ddspulse-load: checks a whole program file and loads it into the board.
#include <csignal>
#include <iostream>

#include "load_cli.h"
#include "standard_streams.h"
#include "tool_main.h"

int ddspulse_tool_main(int argc, char** argv) {
#ifdef SIGPIPE
    // A reader gone from the status line's pipe is a failed write, reported with the board
    // left as the load left it and the receipt written, not the end of the process mid-load.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    unsigned closed = ddspulse::tools::claim_standard_streams();
    return ddspulse::load::run_load(argc, argv, std::cin, std::cout, std::cerr, closed);
}

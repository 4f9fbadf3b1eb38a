// ddspulse-inspect: shows what a trace of driver calls loaded into the board.
#include <unistd.h>

#include <iostream>

#include "inspect_cli.h"

int main(int argc, char** argv) {
    using namespace ddspulse::inspect;
    StandardFiles files{file_identity_of(STDIN_FILENO), file_identity_of(STDOUT_FILENO)};
    return run_inspect(argc, argv, std::cin, std::cout, std::cerr, files);
}

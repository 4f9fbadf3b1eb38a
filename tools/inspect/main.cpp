// ddspulse-inspect: shows what a trace of driver calls loaded into the board.
#include <iostream>

#include "inspect_cli.h"

int main(int argc, char** argv) {
    return ddspulse::inspect::run_inspect(argc, argv, std::cin, std::cout, std::cerr);
}

// ddspulse-load: checks a whole program file and loads it into the board.
#include <iostream>

#include "load_cli.h"
#include "standard_streams.h"

int main(int argc, char** argv) {
    unsigned closed = ddspulse::tools::claim_standard_streams();
    return ddspulse::load::run_load(argc, argv, std::cin, std::cout, std::cerr, closed);
}

// ddspulse-load: checks a whole program file and loads it into the board.
#include <iostream>

#include "load_cli.h"

int main(int argc, char** argv) {
    return ddspulse::load::run_load(argc, argv, std::cin, std::cout, std::cerr);
}

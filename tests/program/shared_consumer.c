/* A C program on the shared program library alone: the header is C, and the library carries
 * the board library and the driver with it. Prints the check's report of its argument. */
#include <stdio.h>

#include "ddspulse/program.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    char* report = ddspulse_program_check(argv[1], NULL, "argument");
    if (!report) return 3;
    puts(report);
    ddspulse_program_free(report);
    return ddspulse_program_abi_version() > 0 ? 0 : 4;
}

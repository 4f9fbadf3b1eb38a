// The demonstration program: loads the fixed configuration and prints the board's status.
#include <cstdio>

#include "ddspulse/board.h"
#include "demo_load_configuration.h"

// Reacts to no failure: the status line is always printed and the driver always closed.
int main() {
    InitMorvix();
    demo_load_configuration();
    int status = board_read_status();
    std::printf("status: %d\n", status);
    return CloseMorvix();
}

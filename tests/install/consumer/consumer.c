/*
 * Loads one 10 MHz frequency and one 500 ns instruction through the C interface, clock set first,
 * and exits with what closing the board returns.
 */
#include <stdio.h>

#include "ddspulse/board.h"

int main(void) {
    InitMorvix();
    board_set_clock_mhz(100.0);
    board_begin_load(TARGET_FREQUENCY);
    board_load_frequency(10.0);
    board_begin_load(TARGET_INSTRUCTIONS);
    int n = board_load_instruction_flags_only(0x001, 0, 0, 500.0); /* 500 ns, flag 0 on */
    if (n < 0) fprintf(stderr, "instruction rejected or bus failure: %d\n", n);
    board_end_load();
    printf("status: %d\n", board_read_status());
    return CloseMorvix();
}

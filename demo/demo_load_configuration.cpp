#include "demo_load_configuration.h"

#include "ddspulse/board.h"

namespace {

constexpr double kOneSecondNs = 1e9;

void load_frequencies() {
    board_begin_load(TARGET_FREQUENCY);
    board_load_frequency(6.25);
    board_load_frequency(6.25);
}

void load_phases() {
    board_begin_load(TARGET_PHASE_A);
    board_load_phase(0.0);
    board_load_phase(90.0);
    board_begin_load(TARGET_PHASE_B);
    board_load_phase(0.0);
    board_load_phase(180.0);
}

// Three one-second instructions; the last takes the first one's number as its operand.
void load_pulse_program() {
    board_begin_load(TARGET_INSTRUCTIONS);
    int first = board_load_instruction(0, 1, 1, 0, 1, 511, 0, 0, kOneSecondNs);
    board_load_instruction(0, 1, 0, 0, 0, 0, 8, 0, kOneSecondNs);
    board_load_instruction(0, 1, 1, 0, 1, 0, 6, first, kOneSecondNs);
}

}  // namespace

// Results are ignored on purpose: the status line that follows shows the board's state.
void demo_load_configuration() {
    board_set_clock_mhz(100.0);
    load_frequencies();
    load_phases();
    load_pulse_program();
    board_end_load();
}

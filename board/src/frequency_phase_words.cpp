// Frequency and phase registers: one 4-byte word per call, to the next register of the load.
#include "board_state.h"
#include "register_word.h"
#include "word_layout.h"

namespace layout = ddspulse::layout;

extern "C" {

int board_load_frequency(double mhz) {
    return ddspulse::send_word<layout::kRegisterWordBytes>(
        ddspulse::data_port(), layout::frequency_word(mhz, ddspulse::board_state.clock_ghz));
}

int board_load_phase(double degrees) {
    return ddspulse::send_word<layout::kRegisterWordBytes>(ddspulse::data_port(),
                                                           layout::phase_word(degrees));
}

}  // extern "C"

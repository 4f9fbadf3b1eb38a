// Frequency and phase words: fractions of the clock or of a full turn, scaled by 2^32.
#include "board_state.h"
#include "register_word.h"

namespace {

constexpr double kTwoTo32 = 4294967296.0;

}  // namespace

extern "C" {

int board_load_frequency(double mhz) {
    double numerator = kTwoTo32 * mhz;
    // The stored clock is scaled back to MHz, not the value once set.
    double denominator = ddspulse::board_state.clock_ghz * 1000.0;
    return ddspulse::send_word(ddspulse::word_from_real(numerator / denominator),
                               ddspulse::kRegisterWordBytes);
}

int board_load_phase(double degrees) {
    return ddspulse::send_word(ddspulse::word_from_real(kTwoTo32 * degrees / 360.0),
                               ddspulse::kRegisterWordBytes);
}

}  // extern "C"

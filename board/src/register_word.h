// Conversion of real values to the board's 32-bit words, and sending words to the data register.
// Inline: they run for every word, and the calls would cost as much as the driver calls.
#ifndef DDSPULSE_REGISTER_WORD_H
#define DDSPULSE_REGISTER_WORD_H

#include <cstdint>

#include "board_state.h"

// Words must not depend on x87's extended precision: 32-bit x86 builds need SSE2 arithmetic.
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
#error "floating-point intermediates are wider than double here; build with -msse2 -mfpmath=sse"
#endif

namespace ddspulse {

// Bytes in one word of instruction memory, and of each register bank.
constexpr int kInstructionWordBytes = 10;
constexpr int kRegisterWordBytes = 4;

// Truncates toward zero to a signed 64-bit integer and keeps its low 32 bits.
// NaN and magnitudes of 2^63 or more give 0.
inline std::uint32_t word_from_real(double x) {
    constexpr double kTwoTo63 = 9223372036854775808.0;
    // Written so that NaN fails the test too.
    if (!(x > -kTwoTo63 && x < kTwoTo63)) return 0;
    auto truncated = static_cast<std::int64_t>(x);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(truncated));
}

// Sends the low byte_count bytes of word to REG_DATA, most significant first.
// Stops at the first failed write and returns its result; 0 when all were written.
inline int send_word(std::uint32_t word, int byte_count) {
    // Nothing calls back into the library, so the port stays put for the whole word.
    const PortAddress data_port = register_port(REG_DATA);
    for (int shift = 8 * (byte_count - 1); shift >= 0; shift -= 8) {
        int byte = static_cast<int>((word >> shift) & 0xFFu);
        if (int r = kx_outp(data_port, byte)) return r;
    }
    return 0;
}

}  // namespace ddspulse

#endif

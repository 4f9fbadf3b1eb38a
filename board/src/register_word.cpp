#include "register_word.h"

#include "board_state.h"

// Words must not depend on x87's extended precision: 32-bit x86 builds need SSE2 arithmetic.
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
#error "floating-point intermediates are wider than double here; build with -msse2 -mfpmath=sse"
#endif

namespace ddspulse {

std::uint32_t word_from_real(double x) {
    constexpr double kTwoTo63 = 9223372036854775808.0;
    // Written so that NaN fails the test too.
    if (!(x > -kTwoTo63 && x < kTwoTo63)) return 0;
    auto truncated = static_cast<std::int64_t>(x);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(truncated));
}

int send_word(std::uint32_t word, int byte_count) {
    for (int shift = 8 * (byte_count - 1); shift >= 0; shift -= 8) {
        int byte = static_cast<int>((word >> shift) & 0xFFu);
        if (int r = write_register(REG_DATA, byte)) return r;
    }
    return 0;
}

}  // namespace ddspulse

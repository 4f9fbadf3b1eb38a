/*
 * Rebuilds register offsets, words and instruction fields from recorded port writes with plain
 * arithmetic, and aborts through require when a property fails.
 */
#include "word_checks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace word_checks {

void require(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
}

int register_offset(int base, int port) {
    // Unsigned subtraction wraps instead of overflowing: port 0x0003 with base 0xfffc gives offset
    // 7.
    unsigned offset = (static_cast<unsigned>(port) - static_cast<unsigned>(base)) & 0xFFFFu;
    return offset <= 7 && offset != 5 ? static_cast<int>(offset) : -1;
}

std::uint32_t word_from_bytes(const std::vector<recording_driver::PortWrite>& writes,
                              std::size_t first, int bytes) {
    std::uint32_t word = 0;
    for (int i = 0; i < bytes; ++i) {
        // The writes from first on must number at least bytes, as the index is unchecked.
        word = word << 8 |
               static_cast<std::uint32_t>(writes[first + static_cast<std::size_t>(i)].value);
    }
    return word;
}

std::uint32_t expected_word(double x) {
    constexpr double kTwoTo32 = 4294967296.0;
    // Written as a negated less-than so that NaN, for which less-than is false, also returns 0.
    if (!(std::fabs(x) < 9223372036854775808.0)) return 0;
    double low = std::fmod(std::trunc(x), kTwoTo32);
    // fmod keeps the sign of x: -1.0 becomes 4294967295.
    if (low < 0) low += kTwoTo32;
    return static_cast<std::uint32_t>(low);
}

InstructionFields decode_instruction(const std::vector<recording_driver::PortWrite>& writes,
                                     std::size_t first) {
    std::uint32_t control = word_from_bytes(writes, first, 3);
    std::uint32_t opcode = word_from_bytes(writes, first + 3, 3);
    auto bits = [](std::uint32_t word, int low, int count) {
        return static_cast<int>(word >> low & ((1u << count) - 1));
    };
    // Both enable bits are inverted: a 0 on the bus reads as enabled, 1.
    return {bits(control, 20, 4), bits(control, 16, 4),     1 - bits(control, 11, 1),
            bits(control, 12, 4), 1 - bits(control, 10, 1), bits(control, 0, 10),
            bits(opcode, 0, 4),   bits(opcode, 4, 20),      word_from_bytes(writes, first + 6, 4)};
}

}  // namespace word_checks

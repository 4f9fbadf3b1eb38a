// Conversion of real values to the board's 32-bit words, and sending words to the data register.
#ifndef DDSPULSE_REGISTER_WORD_H
#define DDSPULSE_REGISTER_WORD_H

#include <cstdint>

namespace ddspulse {

// Bytes in one word of instruction memory, and of each register bank.
constexpr int kInstructionWordBytes = 10;
constexpr int kRegisterWordBytes = 4;

// Truncates toward zero to a signed 64-bit integer and keeps its low 32 bits.
// NaN and magnitudes of 2^63 or more give 0.
std::uint32_t word_from_real(double x);

// Sends the low byte_count bytes of word to REG_DATA, most significant first.
// Stops at the first failed write and returns its result; 0 when all were written.
int send_word(std::uint32_t word, int byte_count);

}  // namespace ddspulse

#endif

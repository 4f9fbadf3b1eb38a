// The fuzz targets' own reading of what reached the bus: the register of each write, the words
// put back together from their bytes, and the instruction fields taken apart again.
#ifndef DDSPULSE_TESTS_FUZZ_WORD_CHECKS_H
#define DDSPULSE_TESTS_FUZZ_WORD_CHECKS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "recording_driver.h"

namespace word_checks {

// Reports a broken property on standard error and aborts, which the fuzzer records as a finding.
void require(bool holds, const char* property);

// The register offset of a port for a board at base, modulo 65536; -1 when outside the eight.
int register_offset(int base, int port);

// The word sent by `bytes` consecutive writes from `first`, most significant byte first.
std::uint32_t word_from_bytes(const std::vector<recording_driver::PortWrite>& writes,
                              std::size_t first, int bytes);

// x truncated toward zero and reduced modulo 2^32; 0 for NaN and magnitudes of 2^63 or more.
// Worked out through fmod, independently of the library's integer conversion.
std::uint32_t expected_word(double x);

struct InstructionFields {
    int freq_reg, phase_a_reg, enable_a, phase_b_reg, enable_b, flags, opcode, operand;
    std::uint32_t length;
};

// The fields of a 10-byte instruction word from its writes, starting at `first`.
InstructionFields decode_instruction(const std::vector<recording_driver::PortWrite>& writes,
                                     std::size_t first);

}  // namespace word_checks

#endif

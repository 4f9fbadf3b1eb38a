// Numbers as the reports show them.
#ifndef DDSPULSE_INSPECT_NUMBER_FORMAT_H
#define DDSPULSE_INSPECT_NUMBER_FORMAT_H

#include <cstdint>
#include <string>

namespace ddspulse::inspect {

// The shortest decimal that reads back as the same double, without an exponent:
// 6.25, 90, 1000000000, 0.9999999403953552.
std::string decimal(double value);

// Lower-case hex with "0x" and at least `digits` digits: hex(0x1ff, 3) is "0x1ff".
std::string hex(std::uint64_t value, int digits);

// A duration in the largest of s, ms, us and ns that keeps it at 1 or more: "3 s", "1.5 us".
std::string readable_duration(double ns);

}  // namespace ddspulse::inspect

#endif

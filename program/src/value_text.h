// Numbers and values written out as the user reads them in messages, reports and files.
#ifndef DDSPULSE_PROGRAM_VALUE_TEXT_H
#define DDSPULSE_PROGRAM_VALUE_TEXT_H

#include <cstdint>
#include <string>
#include <vector>

namespace ddspulse::program {

// The shortest decimal that reads back as the same double: 6.25, 1e+09, nan, inf.
std::string shortest(double value);
// The same without an exponent: 1000000000.
std::string decimal(double value);
// Lower-case hex with "0x" and at least `digits` digits.
std::string hex_text(std::uint64_t value, int digits);
// "\"text\"", with quotes and backslashes escaped, and control characters (DEL too) as \u00XX.
std::string quoted(const std::string& text);
// "a, b and c"; "none" for an empty list.
std::string listed(const std::vector<std::string>& items);

}  // namespace ddspulse::program

#endif

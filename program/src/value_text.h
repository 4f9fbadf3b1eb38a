// Numbers and values written out as the user reads them in messages, reports and files.
#ifndef DDSPULSE_PROGRAM_VALUE_TEXT_H
#define DDSPULSE_PROGRAM_VALUE_TEXT_H

#include <cstddef>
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

// A message names at most this many of the names a file defines, each cut to kNameBytesShown
// bytes: a file may define 10^5 names, and each of 10^5 messages may list them.
constexpr std::size_t kNamesShown = 5;
constexpr std::size_t kNameBytesShown = 40;

// The name quoted; a longer one cut at a character's start, with "..." after its quote.
std::string quoted_short(const std::string& name);
// The same unquoted: the name, or its first bytes up to a character's start and "...".
std::string short_name(const std::string& name);

// The first names of a list of `total` (`first` holds at most kNamesShown of them), quoted
// short: "\"a\", \"b\" and \"c\"", or "\"a\", ..., \"e\" and 7 more"; "none" when total is 0.
std::string first_names(const std::vector<std::string>& first, std::size_t total);

}  // namespace ddspulse::program

#endif

// Numbers as the reports show them.
#ifndef DDSPULSE_INSPECT_NUMBER_FORMAT_H
#define DDSPULSE_INSPECT_NUMBER_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ddspulse::inspect {

// The shortest decimal that reads back as the same double, without an exponent:
// 6.25, 90, 1000000000, 0.9999999403953552.
std::string decimal(double value);
// The same into `out`, which holds kLongestDecimal bytes or `size` if fewer: how many.
constexpr std::size_t kLongestDecimal = 400;
std::size_t decimal_into(char* out, std::size_t size, double value);

// Lower-case hex with "0x" and at least `digits` digits: hex(0x1ff, 3) is "0x1ff".
std::string hex(std::uint64_t value, int digits);
// The same into `out`, which holds kLongestHex bytes: how many. `digits` at most 16.
constexpr std::size_t kLongestHex = 24;
std::size_t hex_into(char* out, std::uint64_t value, int digits);

// A number's text held in place, for a message made of pieces without an allocation of each.
class HexText {
  public:
    HexText(std::uint64_t value, int digits) : size_(hex_into(text_, value, digits)) {}
    operator std::string_view() const { return {text_, size_}; }

  private:
    char text_[kLongestHex];
    std::size_t size_;
};

class DecimalText {
  public:
    explicit DecimalText(long long value);
    operator std::string_view() const { return {text_, size_}; }

  private:
    char text_[24];
    std::size_t size_;
};

// A duration in the largest of s, ms, us and ns that keeps it at 1 or more: "3 s", "1.5 us".
std::string readable_duration(double ns);

}  // namespace ddspulse::inspect

#endif

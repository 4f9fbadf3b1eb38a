/*
 * Builds each trace line in place in the caller's TraceLine. A format function puts a temporary
 * LineBuilder on it, chains the pieces in the order they are to appear, and finishes with end(),
 * which alone sets the length. The pieces must together fit kTraceLineCapacity, as the builder
 * does not count the room left, and no NUL is added.
 */
#include "trace_line.h"

#include "board_vocabulary.h"

namespace kxiodrv_sim {
namespace {

using namespace ddspulse::vocabulary;

class LineBuilder {
  public:
    explicit LineBuilder(TraceLine* line) : line_(line), end_(line->text) {}

    // Ends the line with its LF.
    void end() {
        *end_++ = '\n';
        line_->length = static_cast<std::size_t>(end_ - line_->text);
    }

    LineBuilder& text(const char* s) {
        while (*s != '\0') *end_++ = *s++;
        return *this;
    }

    // Lower-case hex after "0x", at least min_digits digits.
    LineBuilder& hex(unsigned long long value, int min_digits) {
        // A 64-bit value has at most 16 hex digits, so min_digits must not exceed 16 either.
        // Digits come out lowest first and are copied backwards: 0x37a with min_digits 4 collects
        // a, 7, 3, then a padding 0, and reads 0x037a.
        char digits[16];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        while (count < min_digits) digits[count++] = '0';
        text("0x");
        while (count > 0) *end_++ = digits[--count];
        return *this;
    }

    // A signed int as hex: its magnitude, with a minus sign before the 0x when negative.
    LineBuilder& signed_hex(int value, int min_digits) {
        if (value < 0) *end_++ = '-';
        return hex(magnitude(value), min_digits);
    }

    LineBuilder& decimal(int value) {
        if (value < 0) *end_++ = '-';
        unsigned long long rest = magnitude(value);
        char digits[20];
        int count = 0;
        // Runs at least once, so that zero gives "0" and not an empty number.
        do {
            digits[count++] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        while (count > 0) *end_++ = digits[--count];
        return *this;
    }

  private:
    // Negates in unsigned arithmetic, since negating the most negative int would overflow. For -1
    // the cast gives 2^64 - 1, and 0 minus that wraps to 1.
    static unsigned long long magnitude(int value) {
        return value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                         : static_cast<unsigned long long>(value);
    }

    TraceLine* line_;
    char* end_;
};

}  // namespace

void format_open_line(int result, TraceLine* line) {
    LineBuilder(line).text(kTraceOpen).text(kTraceResultArrow).decimal(result).end();
}

void format_close_line(int result, TraceLine* line) {
    LineBuilder(line).text(kTraceClose).text(kTraceResultArrow).decimal(result).end();
}

void format_write_line(std::uint16_t port, int value, int result, TraceLine* line) {
    LineBuilder(line)
        .text(kTraceWrite)
        .text(" ")
        .hex(port, kTracePortDigits)
        .text(" ")
        .signed_hex(value, kTraceValueDigits)
        .text(kTraceResultArrow)
        .decimal(result)
        .end();
}

void format_read_line(std::uint16_t port, int result, TraceLine* line) {
    LineBuilder(line)
        .text(kTraceRead)
        .text(" ")
        .hex(port, kTracePortDigits)
        .text(kTraceResultArrow)
        .decimal(result)
        .end();
}

}  // namespace kxiodrv_sim

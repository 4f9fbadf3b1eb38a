#include "port_base_setting.h"

#include <cstdio>
#include <cstdlib>

namespace kxiodrv_portio {
namespace {

constexpr const char* kVariable = "KXIODRV_PORT_BASE";

int digit_value(char c, unsigned radix) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value >= 0 && static_cast<unsigned>(value) < radix ? value : -1;
}

// At least one digit, nothing else, and no value above kHighestPortBase (checked at each
// digit, so a long run of digits cannot overflow).
bool parse_digits(const char* digits, unsigned radix, unsigned* out) {
    if (*digits == '\0') return false;
    unsigned value = 0;
    for (const char* p = digits; *p != '\0'; ++p) {
        int digit = digit_value(*p, radix);
        if (digit < 0) return false;
        value = value * radix + static_cast<unsigned>(digit);
        if (value > kHighestPortBase) return false;
    }
    *out = value;
    return true;
}

}  // namespace

bool parse_port_base(const char* text, unsigned* base) {
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return parse_digits(text + 2, 16, base);
    }
    // A leading zero could be meant as octal, or as hex without its 0x: refused, not guessed.
    if (text[0] == '0' && text[1] != '\0') return false;
    return parse_digits(text, 10, base);
}

bool read_port_base(unsigned* base) {
    const char* text = std::getenv(kVariable);
    if (text == nullptr) {
        *base = kDefaultPortBase;
        return true;
    }
    if (parse_port_base(text, base)) return true;
    std::fprintf(stderr,
                 "KXIODRV port I/O: %s=\"%s\" is not accepted; expected the board's first port, "
                 "0 to %u in decimal or 0x0 to 0x%x in hex\n",
                 kVariable, text, kHighestPortBase, kHighestPortBase);
    return false;
}

}  // namespace kxiodrv_portio

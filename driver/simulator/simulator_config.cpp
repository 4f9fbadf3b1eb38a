#include "simulator_config.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace kxiodrv_sim {
namespace {

struct IntRange {
    long long low;
    long long high;
    bool nonzero;
    const char* accepted;
};

constexpr IntRange kAnyInt = {INT_MIN, INT_MAX, false,
                              "a whole number in decimal from -2147483648 to 2147483647"};
constexpr IntRange kCallNumber = {1, INT_MAX, false,
                                  "a whole number in decimal from 1 to 2147483647"};
constexpr IntRange kNonzeroInt = {
    INT_MIN, INT_MAX, true, "a nonzero whole number in decimal from -2147483648 to 2147483647"};
constexpr IntRange kSwitch = {0, 1, false, "0 or 1"};

void report(const char* name, const char* value, const char* accepted) {
    std::fprintf(stderr, "KXIODRV simulator: %s=\"%s\" is not accepted; expected %s\n", name, value,
                 accepted);
}

bool parse_decimal(const char* text, long long* out) {
    const char* digits = (*text == '+' || *text == '-') ? text + 1 : text;
    if (*digits < '0' || *digits > '9') return false;  // also rejects leading blanks
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text, &end, 10);
    if (errno == ERANGE || *end != '\0') return false;
    *out = value;
    return true;
}

// Reads one integer variable; leaves *out at its default when the variable is unset.
bool read_int(const char* name, const IntRange& range, int* out) {
    const char* text = std::getenv(name);
    if (text == nullptr) return true;
    long long value = 0;
    bool ok = parse_decimal(text, &value) && value >= range.low && value <= range.high &&
              !(range.nonzero && value == 0);
    if (!ok) {
        report(name, text, range.accepted);
        return false;
    }
    *out = static_cast<int>(value);
    return true;
}

}  // namespace

SimulatorConfig read_config_from_environment() {
    SimulatorConfig config = {nullptr, 0, 1, false, 0, 0, 0, true};
    int fail_at = 0;
    int sticky = 0;
    bool ok = read_int("KXIODRV_FAIL_AT", kCallNumber, &fail_at);
    ok = read_int("KXIODRV_FAIL_VALUE", kNonzeroInt, &config.fail_value) && ok;
    ok = read_int("KXIODRV_FAIL_STICKY", kSwitch, &sticky) && ok;
    ok = read_int("KXIODRV_STATUS", kAnyInt, &config.status) && ok;
    ok = read_int("KXIODRV_OPEN_RESULT", kAnyInt, &config.open_result) && ok;
    ok = read_int("KXIODRV_CLOSE_RESULT", kAnyInt, &config.close_result) && ok;
    config.fail_at = static_cast<std::uint64_t>(fail_at);
    config.fail_sticky = sticky == 1;
    config.trace_path = std::getenv("KXIODRV_TRACE");
    config.valid = ok;
    return config;
}

}  // namespace kxiodrv_sim

/*
 * Builds the simulator's settings from environment variables, starting from defaults that stay
 * when a variable is unset. The integer and switch readers share one parser and range check, and
 * each range carries the wording that its rejection prints. Reading goes on after a rejection, so
 * several bad values are reported in one pass, and the verdict is settled last.
 */
#include "simulator_config.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "ddspulse/number_rules.h"
#include "trace_writer.h"

namespace kxiodrv_sim {
namespace {

// The bounds used here all fit an int, so the narrowing in read_int loses nothing.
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

// Reads one integer variable; leaves *out at its default when the variable is unset.
bool read_int(const char* name, const IntRange& range, int* out) {
    const char* text = std::getenv(name);
    if (text == nullptr) return true;
    long long value = 0;
    // The range alone cannot exclude zero: with kNonzeroInt, "0" parses and only the second test
    // turns it down.
    bool ok = ddspulse::numbers::parse_whole_number(text, range.low, range.high, &value) &&
              !(range.nonzero && value == 0);
    if (!ok) {
        report(name, text, range.accepted);
        return false;
    }
    *out = static_cast<int>(value);
    return true;
}

bool read_switch(const char* name, bool* out) {
    // Unlike read_int, an unset switch is written too, as false, whatever *out held before.
    int value = 0;
    if (!read_int(name, kSwitch, &value)) return false;
    *out = value == 1;
    return true;
}

bool read_port_base(unsigned* base) {
    const char* name = "KXIODRV_PORT_BASE";
    const char* text = std::getenv(name);
    if (text == nullptr) return true;
    if (ddspulse::numbers::parse_port_base(text, base)) return true;
    report(name, text, ddspulse::numbers::kPortBaseRule);
    return false;
}

}  // namespace

SimulatorConfig read_config_from_environment() {
    SimulatorConfig config = {nullptr,
                              0,
                              1,
                              false,
                              0,
                              0,
                              0,
                              false,
                              ddspulse::numbers::kDefaultPortBase,
                              ConfigVerdict::accepted};
    // Stays 0, meaning no failing call, when unset; kCallNumber starts at 1, so 0 cannot be set
    // explicitly.
    int fail_at = 0;
    bool ok = read_int("KXIODRV_FAIL_AT", kCallNumber, &fail_at);
    // The read stands left of && so that it runs even when ok is already false.
    ok = read_int("KXIODRV_FAIL_VALUE", kNonzeroInt, &config.fail_value) && ok;
    ok = read_switch("KXIODRV_FAIL_STICKY", &config.fail_sticky) && ok;
    ok = read_int("KXIODRV_STATUS", kAnyInt, &config.status) && ok;
    ok = read_int("KXIODRV_OPEN_RESULT", kAnyInt, &config.open_result) && ok;
    ok = read_int("KXIODRV_CLOSE_RESULT", kAnyInt, &config.close_result) && ok;
    ok = read_switch("KXIODRV_LENIENT", &config.lenient) && ok;
    // Kept out of ok because a bad base has a verdict of its own.
    bool port_base_ok = read_port_base(&config.port_base);
    config.fail_at = static_cast<std::uint64_t>(fail_at);
    config.trace_path = trace_path_variable();
    // Any other rejected setting outranks the port base: a bad status together with a bad base
    // gives rejected, not bad_port_base.
    if (!ok) {
        config.verdict = ConfigVerdict::rejected;
    } else if (!port_base_ok) {
        config.verdict = ConfigVerdict::bad_port_base;
    }
    return config;
}

}  // namespace kxiodrv_sim

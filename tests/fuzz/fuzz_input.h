// Arguments drawn from the fuzzer's bytes: every int and every double bit pattern can come out,
// and the values at the edges of the board's ranges come out often.
#ifndef DDSPULSE_TESTS_FUZZ_INPUT_H
#define DDSPULSE_TESTS_FUZZ_INPUT_H

#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>

namespace fuzz_input {

// Spends bytes first on picking one of four ways to draw, then on the value; once the bytes run
// out the provider returns the lower bound, so the result is -2.
inline int any_int(FuzzedDataProvider& in) {
    // 0xFFFF and 0x10000 lie on either side of a 16-bit wrap, and INT_MAX - 7 is the largest base
    // to which 7 can be added without overflow.
    static constexpr int kEdges[] = {INT_MIN, INT_MIN + 1, -100,    -1,          0,        1,
                                     2,       7,           8,       9,           15,       16,
                                     1023,    1024,        0xFFFFF, 0x100000,    0x100001, 0x100002,
                                     0x340,   0xFFFF,      0x10000, INT_MAX - 7, INT_MAX};
    switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0:
            return in.ConsumeIntegralInRange(-2, 17);
        case 1:
            return in.ConsumeIntegralInRange(-2, 0x100003);
        case 2:
            return in.PickValueInArray(kEdges);
        default:
            return in.ConsumeIntegral<int>();
    }
}

// After the bytes run out the first branch is taken with all-zero bits, which gives 0.0.
inline double any_double(FuzzedDataProvider& in) {
    using limits = std::numeric_limits<double>;
    // 2^63 is the first magnitude that word_checks::expected_word turns into 0 outright, and
    // 4294967296, which is 2^32, the first whole number above 0 to wrap to 0.
    static constexpr double kEdges[] = {limits::quiet_NaN(),
                                        -limits::quiet_NaN(),
                                        limits::infinity(),
                                        -limits::infinity(),
                                        0.0,
                                        -0.0,
                                        limits::denorm_min(),
                                        -limits::denorm_min(),
                                        limits::min(),
                                        limits::max(),
                                        limits::lowest(),
                                        1e300,
                                        9223372036854775808.0,
                                        -9223372036854775808.0,
                                        773094113280.0,  // 360 * 2^31: a phase quotient of 2^63
                                        -773094113280.0,
                                        4294967296.0,
                                        4294967295.0,
                                        100.0,
                                        127.0,
                                        63.7,
                                        1e9,
                                        50.0,
                                        360.0,
                                        -1.0,
                                        1.0};
    switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0: {
            auto bits = in.ConsumeIntegral<std::uint64_t>();
            double value;
            // memcpy keeps the bits as they are, NaN payloads and subnormals included, where a
            // cast would convert the number instead.
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        case 1:
            return in.PickValueInArray(kEdges);
        case 2: {
            // Whole and fractional values in the board's working range.
            auto whole = in.ConsumeIntegralInRange<std::int64_t>(-(1LL << 36), 1LL << 36);
            // The cast comes before the division, so 7 over 2 gives 3.5 and not 3; drawing whole
            // in a statement of its own fixes which draw takes its bytes first.
            return static_cast<double>(whole) / in.ConsumeIntegralInRange(1, 1000);
        }
        default:
            // Finite values only: NaN and the infinities come from the first two branches.
            return in.ConsumeFloatingPoint<double>();
    }
}

}  // namespace fuzz_input

#endif

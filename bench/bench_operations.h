// The operations the benchmark times and their floors, each result checked: the library's calls
// and the same ports and bytes as straight-line kx_outp calls (straight_writes.h). A wrong
// result ends the run with a message.
#ifndef DDSPULSE_BENCH_OPERATIONS_H
#define DDSPULSE_BENCH_OPERATIONS_H

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ddspulse/board.h"
#include "straight_writes.h"

namespace bench {

// Where each timed operation's writes stand among the demonstration's.
constexpr std::size_t kFrequencyWordAt = 4;  // 6.25 MHz at 100 MHz, after the opening
constexpr std::size_t kPhaseWordAt = 20;     // 90 degrees, phase bank A's second word
constexpr std::size_t kInstructionAt = 40;   // the first instruction, number 0
constexpr std::size_t kRegisterWordWrites = 4;
constexpr std::size_t kInstructionWrites = 10;
constexpr int kReopenAfter = INT_MAX / 2;  // numbers end at INT_MAX: open the memory again first

[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "board_bench: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// Out of line and cold, so that a checked result costs the timed code one compare and a branch
// not taken, in the floors and the operations alike.
#if defined(__GNUC__)
#define BENCH_COLD __attribute__((cold, noinline))
#else
#define BENCH_COLD
#endif
[[noreturn]] BENCH_COLD inline void fail_result(const char* call, int result, int expected) {
    fail(std::string(call) + " returned " + std::to_string(result) + ", not " +
         std::to_string(expected));
}

inline void require_result(const char* call, int result, int expected) {
    if (result != expected) fail_result(call, result, expected);
}

// The state the operations expect: the board at 0x340 with a 100 MHz clock.
inline void set_up_board() {
    board_set_port_base(DDSPULSE_DEFAULT_PORT_BASE);
    board_set_clock_mhz(100.0);
}

inline void frequency_word() {
    require_result("board_load_frequency(6.25)", board_load_frequency(6.25), 0);
}

inline void phase_word() {
    require_result("board_load_phase(90.0)", board_load_phase(90.0), 0);
}

inline void open_instruction_memory() {
    require_result("board_begin_load(TARGET_INSTRUCTIONS)", board_begin_load(TARGET_INSTRUCTIONS),
                   0);
}

// The instruction, which must be given the number `expected`.
inline void instruction_word(int expected) {
    require_result("board_load_instruction", board_load_instruction(0, 1, 1, 0, 1, 511, 0, 0, 1e9),
                   expected);
}

// The demonstration's whole load, call for call as the demo makes it (board_bench_writes proves
// the bytes the same), with every result checked: the demo itself ignores them.
inline void demo_load_checked() {
    constexpr double kOneSecondNs = 1e9;
    board_set_clock_mhz(100.0);
    require_result("board_begin_load(TARGET_FREQUENCY)", board_begin_load(TARGET_FREQUENCY), 0);
    frequency_word();
    frequency_word();
    require_result("board_begin_load(TARGET_PHASE_A)", board_begin_load(TARGET_PHASE_A), 0);
    require_result("board_load_phase(0.0)", board_load_phase(0.0), 0);
    phase_word();
    require_result("board_begin_load(TARGET_PHASE_B)", board_begin_load(TARGET_PHASE_B), 0);
    require_result("board_load_phase(0.0)", board_load_phase(0.0), 0);
    require_result("board_load_phase(180.0)", board_load_phase(180.0), 0);
    open_instruction_memory();
    instruction_word(0);
    require_result("the second instruction",
                   board_load_instruction(0, 1, 0, 0, 0, 0, 8, 0, kOneSecondNs), 1);
    require_result("the third instruction",
                   board_load_instruction(0, 1, 1, 0, 1, 0, 6, 0, kOneSecondNs), 2);
    require_result("board_end_load()", board_end_load(), 0);
}

template <std::size_t First, std::size_t Count>
inline void floor_writes() {
    require_result("the floor's writes", demo_writes<First, Count>(), 0);
}

}  // namespace bench

#endif

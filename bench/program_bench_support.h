// What the program loader's benchmarks share: the process's CPU clock and the model's numbers
// and names as a program file gives them.
#ifndef DDSPULSE_BENCH_PROGRAM_BENCH_SUPPORT_H
#define DDSPULSE_BENCH_PROGRAM_BENCH_SUPPORT_H

#include <time.h>

#include <string>
#include <utility>

#include "ddspulse/program/model.h"

namespace bench_support {

inline double cpu_ns() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

inline ddspulse::program::NumberOrName number(long long value) {
    return ddspulse::program::NumberOrName::of_number(value);
}

// The name, held in the program's names.
inline ddspulse::program::NumberOrName name(ddspulse::program::Program& program, std::string text) {
    return ddspulse::program::NumberOrName::of_name(program.add_name(std::move(text)));
}

}  // namespace bench_support

#endif

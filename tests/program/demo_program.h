// The demo program of examples/ as the program library's tests take it: read whole, in either
// format, and with a NUL byte cut into it.
#ifndef DDSPULSE_TESTS_PROGRAM_DEMO_PROGRAM_H
#define DDSPULSE_TESTS_PROGRAM_DEMO_PROGRAM_H

#include <algorithm>
#include <cstddef>
#include <string>

#include "test_files.h"

namespace program_test {

using ddspulse_tests::read_file;

inline const std::string kDemoToml = read_file(DDSPULSE_EXAMPLES_DIR "/demo.toml");
inline const std::string kDemoJson = read_file(DDSPULSE_EXAMPLES_DIR "/demo.json");

// The demo's TOML with a NUL byte just before its third instruction, and the NUL's line.
struct NulInDemo {
    std::string text;
    int line;
};

inline NulInDemo nul_before_third_instruction() {
    std::size_t third = kDemoToml.find("[[instructions]]", kDemoToml.find("[[instructions]]") + 1);
    third = kDemoToml.find("[[instructions]]", third + 1);
    auto end = kDemoToml.begin() + static_cast<std::ptrdiff_t>(third);
    return {kDemoToml.substr(0, third) + '\0' + kDemoToml.substr(third),
            1 + static_cast<int>(std::count(kDemoToml.begin(), end, '\n'))};
}

}  // namespace program_test

#endif

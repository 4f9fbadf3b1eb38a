// A JSON text that the program library's C interface gave: parsed, then handed back to the
// library that owns it.
#ifndef DDSPULSE_TESTS_PROGRAM_LIBRARY_REPORT_H
#define DDSPULSE_TESTS_PROGRAM_LIBRARY_REPORT_H

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ddspulse/program.h"

namespace program_test {

inline nlohmann::json taken(char* text) {
    EXPECT_NE(text, nullptr);
    if (!text) return nullptr;
    nlohmann::json report = nlohmann::json::parse(text);
    ddspulse_program_free(text);
    return report;
}

}  // namespace program_test

#endif

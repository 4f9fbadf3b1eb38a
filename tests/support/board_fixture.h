// A test fixture that puts the board library in a known state, with the recording driver.
#ifndef DDSPULSE_TESTS_BOARD_FIXTURE_H
#define DDSPULSE_TESTS_BOARD_FIXTURE_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "ddspulse/board.h"
#include "recording_driver.h"

using recording_driver::PortWrite;
using Writes = std::vector<PortWrite>;

// Base 0x340, the 127 MHz clock, instruction numbering from 0, nothing recorded.
class BoardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        board_set_port_base(0x340);
        board_set_clock_mhz(127.0);
        board_begin_load(TARGET_INSTRUCTIONS);
        recording_driver::reset();
    }
    void TearDown() override { recording_driver::reset(); }
};

// Bytes written to the data register of a board at 0x340.
inline Writes data_bytes(std::initializer_list<int> values) {
    Writes writes;
    for (int v : values) writes.push_back({0x346, v});
    return writes;
}

// A 32-bit word's bytes written to the data register, most significant first.
inline Writes word_bytes(std::uint32_t word) {
    return data_bytes({static_cast<int>(word >> 24), static_cast<int>(word >> 16 & 0xFF),
                       static_cast<int>(word >> 8 & 0xFF), static_cast<int>(word & 0xFF)});
}

// The first n writes of a sequence.
inline Writes first_writes(const Writes& writes, std::size_t n) {
    return Writes(writes.begin(), writes.begin() + static_cast<std::ptrdiff_t>(n));
}

#endif

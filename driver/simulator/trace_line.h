// The trace's lines, one per driver call, formatted without printf: a trace line must cost
// little more than the call it records.
#ifndef KXIODRV_TRACE_LINE_H
#define KXIODRV_TRACE_LINE_H

#include <cstddef>
#include <cstdint>

namespace kxiodrv_sim {

// Long enough for the longest line, kx_outp with both ints at their most negative.
constexpr std::size_t kTraceLineCapacity = 64;

struct TraceLine {
    char text[kTraceLineCapacity];
    std::size_t length;  // with the final LF
};

// "InitMorvix -> R", "CloseMorvix -> R"
void format_open_line(int result, TraceLine* line);
void format_close_line(int result, TraceLine* line);
// "kx_outp 0xPPPP 0xVV -> R": the value as the int it was passed, so one outside 0 to 255
// shows (a negative one with a minus sign before its 0x).
void format_write_line(std::uint16_t port, int value, int result, TraceLine* line);
// "kx_inp 0xPPPP -> R"
void format_read_line(std::uint16_t port, int result, TraceLine* line);

}  // namespace kxiodrv_sim

#endif

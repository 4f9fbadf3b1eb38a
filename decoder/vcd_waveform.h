// The instruction memory in program order as a Value Change Dump, for waveform viewers: the
// channels and flags as wires, the selected registers and the instruction number as vectors,
// the realised frequency and phases as real variables, one change at each instruction's start.
#ifndef DDSPULSE_DECODER_VCD_WAVEFORM_H
#define DDSPULSE_DECODER_VCD_WAVEFORM_H

#include <cstdint>
#include <ostream>
#include <string>

#include "board_contents.h"
#include "report_settings.h"

namespace ddspulse::inspect {

// A VCD's times are whole numbers of its timescale, which is 1, 10 or 100 of s, ms, us, ns, ps
// or fs: the coarsest timescale that the clock period is a whole number of, or, where there is
// none, the finest that keeps every time below 2^53, the times then rounded to it.
struct VcdTimescale {
    int exponent;            // the timescale is 10^exponent s, from -15 to 2
    double units_per_cycle;  // a whole number when `exact`
    bool exact;
};

VcdTimescale vcd_timescale(double clock_mhz, std::uint64_t total_cycles);
// "10 ns", "1 fs", "100 s".
std::string vcd_timescale_text(int exponent);

// How the registers and the instruction number are written: as vectors, or each as its bits,
// wires of their own ("instruction_0" ...), for readers that take only wires (libsigrok 0.5's
// reader stops at the first vector value of two digits).
enum class VcdVectors { Whole, Bits };

// Needs a clock above 0: without one, writes nothing (the callers refuse that first).
void write_vcd(std::ostream& out, const BoardContents& contents, const ReportSettings& settings,
               VcdVectors vectors);
// The same as the report forms "vcd" and "vcd-bits".
void write_vcd_with_vectors(std::ostream& out, const BoardContents& contents,
                            const ReportSettings& settings);
void write_vcd_in_bits(std::ostream& out, const BoardContents& contents,
                       const ReportSettings& settings);

}  // namespace ddspulse::inspect

#endif

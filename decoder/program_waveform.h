// What a checked program would leave in the instruction memory, as a waveform (VCD): made from
// the program's plan, as its diagram is, with no trace in between.
#ifndef DDSPULSE_DECODER_PROGRAM_WAVEFORM_H
#define DDSPULSE_DECODER_PROGRAM_WAVEFORM_H

#include <ostream>
#include <string>

#include "ddspulse/program/plan.h"
#include "vcd_waveform.h"

namespace ddspulse::inspect {

void write_program_vcd(std::ostream& out, const program::Plan& plan, const std::string& source_name,
                       VcdVectors vectors);

}  // namespace ddspulse::inspect

#endif

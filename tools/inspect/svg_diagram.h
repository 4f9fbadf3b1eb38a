// The timing diagram of the instruction memory, in program order, as an SVG document.
#ifndef DDSPULSE_INSPECT_SVG_DIAGRAM_H
#define DDSPULSE_INSPECT_SVG_DIAGRAM_H

#include <ostream>

#include "board_contents.h"
#include "report_settings.h"

namespace ddspulse::inspect {

// Lanes for channel A, channel B and each flag bit that any instruction sets; a box with the
// number and opcode of each instruction; a time axis in ns (in cycles without a clock).
void write_svg_diagram(std::ostream& out, const BoardContents& contents,
                       const ReportSettings& settings);

}  // namespace ddspulse::inspect

#endif

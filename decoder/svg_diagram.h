// The timing diagram of the instruction memory, in program order, as an SVG document.
#ifndef DDSPULSE_INSPECT_SVG_DIAGRAM_H
#define DDSPULSE_INSPECT_SVG_DIAGRAM_H

#include <cstddef>
#include <ostream>

#include "board_contents.h"
#include "diagram_names.h"
#include "report_settings.h"

namespace ddspulse::inspect {

// Without --to the diagram draws this many instructions at most, so that its size is bounded
// for any program; its header says what was left out.
constexpr std::size_t kDefaultDrawnInstructions = 1000;

// Lanes for channel A, channel B and each flag bit that any drawn instruction sets; a box with
// the number and opcode of each instruction and lanes with its frequency and phases; a time
// axis in ns (in cycles without a clock). `names`, of a program, are shown beside the numbers.
void write_svg_diagram(std::ostream& out, const BoardContents& contents,
                       const ReportSettings& settings, const DiagramSettings& diagram = {},
                       const DiagramNames* names = nullptr);

}  // namespace ddspulse::inspect

#endif

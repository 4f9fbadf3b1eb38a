// Where each instruction goes in the timing diagram: rows of boxes, on a linear time axis
// when the instructions' lengths are alike enough or when it is asked for, else on a
// per-instruction axis where every box has the same width.
#ifndef DDSPULSE_INSPECT_DIAGRAM_LAYOUT_H
#define DDSPULSE_INSPECT_DIAGRAM_LAYOUT_H

#include <cstddef>
#include <vector>

#include "report_settings.h"

namespace ddspulse::inspect {

constexpr double kDiagramWidth = 1000.0;  // drawing width of one row in px
constexpr double kNarrowestBox = 32.0;    // room for "#999" and "op 8"

struct DiagramBox {
    std::size_t instruction;  // index among the drawn instructions
    double x;                 // px from the row's left edge
    double width;
};

struct DiagramRow {
    std::vector<DiagramBox> boxes;
    double start;  // time at the row's left edge, in the diagram's unit
    double end;
};

// Why the axis is per instruction.
enum class PerInstructionReason { None, Asked, NoTimeScale, LengthsDiffer };

struct DiagramLayout {
    bool linear;         // false: every box has the same width, not to scale
    double px_per_unit;  // linear only
    std::vector<DiagramRow> rows;
    PerInstructionReason reason = PerInstructionReason::None;
};

// durations: each instruction's length in the diagram's unit (ns, or cycles), from `start`.
// Lengths that give no finite time scale (infinite, not a number, 0 or below) get the
// per-instruction axis whatever is asked. A linear axis that is asked for keeps the picture
// as short as the per-instruction one would be, however narrow that makes the short boxes.
DiagramLayout layout_diagram(const std::vector<double>& durations,
                             DiagramAxis axis = DiagramAxis::Auto, double start = 0);

}  // namespace ddspulse::inspect

#endif

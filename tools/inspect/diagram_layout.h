// Where each instruction goes in the timing diagram: rows of boxes, on a linear time axis
// when the instructions' lengths are alike enough, else on a per-instruction axis where every
// box has the same width.
#ifndef DDSPULSE_INSPECT_DIAGRAM_LAYOUT_H
#define DDSPULSE_INSPECT_DIAGRAM_LAYOUT_H

#include <cstddef>
#include <vector>

namespace ddspulse::inspect {

constexpr double kDiagramWidth = 1000.0;  // drawing width of one row in px
constexpr double kNarrowestBox = 32.0;    // room for "#999" and "op 8"

struct DiagramBox {
    std::size_t instruction;  // index in program order
    double x;                 // px from the row's left edge
    double width;
};

struct DiagramRow {
    std::vector<DiagramBox> boxes;
    double start;  // time at the row's left edge, in the diagram's unit
    double end;
};

struct DiagramLayout {
    bool linear;         // false: every box has the same width, not to scale
    double px_per_unit;  // linear only
    std::vector<DiagramRow> rows;
};

// durations: each instruction's length in the diagram's unit (ns, or cycles). Lengths that give
// no finite time scale (infinite, not a number, 0 or below) get the per-instruction axis.
DiagramLayout layout_diagram(const std::vector<double>& durations);

}  // namespace ddspulse::inspect

#endif

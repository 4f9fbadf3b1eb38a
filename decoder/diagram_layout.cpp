#include "diagram_layout.h"

#include <algorithm>
#include <cmath>

namespace ddspulse::inspect {
namespace {

constexpr std::size_t kFewRows = 4;

double sum(const std::vector<double>& durations) {
    double total = 0;
    for (double d : durations) total += d;
    return total;
}

DiagramLayout linear_layout(const std::vector<double>& durations, double span, double start) {
    DiagramLayout layout{true, kDiagramWidth / span, {}};
    for (std::size_t i = 0; i < durations.size(); ++i) {
        double end = start + durations[i];
        bool fits = !layout.rows.empty() && end - layout.rows.back().start <= span * (1 + 1e-12);
        if (!fits) layout.rows.push_back({{}, start, start});
        DiagramRow& row = layout.rows.back();
        row.boxes.push_back(
            {i, (start - row.start) * layout.px_per_unit, durations[i] * layout.px_per_unit});
        row.end = end;
        start = end;
    }
    return layout;
}

DiagramLayout per_instruction_layout(const std::vector<double>& durations, double start,
                                     PerInstructionReason reason) {
    auto per_row = static_cast<std::size_t>(kDiagramWidth / kNarrowestBox);
    double width = kDiagramWidth / static_cast<double>(std::min(durations.size(), per_row));
    DiagramLayout layout{false, 0, {}, reason};
    for (std::size_t i = 0; i < durations.size(); ++i) {
        if (i % per_row == 0) layout.rows.push_back({{}, start, start});
        DiagramRow& row = layout.rows.back();
        row.boxes.push_back({i, static_cast<double>(row.boxes.size()) * width, width});
        start += durations[i];
        row.end = start;
    }
    return layout;
}

// Every length, their sum and the end of the last finite and above 0, as a time axis needs.
bool has_a_time_scale(const std::vector<double>& durations, double start) {
    for (double d : durations) {
        if (!std::isfinite(d) || d <= 0) return false;
    }
    return std::isfinite(start + sum(durations));
}

bool usable(const DiagramLayout& layout) {
    return std::isfinite(layout.px_per_unit) && layout.px_per_unit > 0;
}

}  // namespace

DiagramLayout layout_diagram(const std::vector<double>& durations, DiagramAxis axis, double start) {
    if (durations.empty()) return {true, 0, {}};
    if (axis == DiagramAxis::PerInstruction) {
        return per_instruction_layout(durations, start, PerInstructionReason::Asked);
    }
    DiagramLayout per_instruction =
        per_instruction_layout(durations, start, PerInstructionReason::LengthsDiffer);
    if (!has_a_time_scale(durations, start)) {
        per_instruction.reason = PerInstructionReason::NoTimeScale;
        return per_instruction;
    }
    auto [shortest, longest] = std::minmax_element(durations.begin(), durations.end());
    double total = sum(durations);
    // As long a span per row as keeps the shortest box wide enough for its label.
    double span = std::max(*longest, std::min(total, *shortest * kDiagramWidth / kNarrowestBox));
    std::size_t most_rows = std::max(kFewRows, 2 * per_instruction.rows.size());
    if (axis == DiagramAxis::Linear) {
        // To scale, in no more rows than the per-instruction axis would take.
        double rows = static_cast<double>(std::max(kFewRows, per_instruction.rows.size()));
        DiagramLayout linear = linear_layout(durations, std::max(span, total / rows), start);
        if (usable(linear)) return linear;
        per_instruction.reason = PerInstructionReason::NoTimeScale;
        return per_instruction;
    }
    // Linear while the longest instruction fits a row, the shortest still shows its label, and
    // the picture stays short: a few rows, or at most twice as many as one box per instruction.
    if (*longest * kNarrowestBox > *shortest * kDiagramWidth) return per_instruction;
    DiagramLayout linear = linear_layout(durations, span, start);
    if (!usable(linear)) return per_instruction;
    if (linear.rows.size() > most_rows) return per_instruction;
    return linear;
}

}  // namespace ddspulse::inspect

#include "diagram_layout.h"

#include <algorithm>
#include <cmath>

namespace ddspulse::inspect {
namespace {

DiagramLayout linear_layout(const std::vector<double>& durations, double shortest, double longest) {
    double total = 0;
    for (double d : durations) total += d;
    // As long a span per row as keeps the shortest box wide enough for its label.
    double span = std::max(longest, std::min(total, shortest * kDiagramWidth / kNarrowestBox));
    DiagramLayout layout{true, kDiagramWidth / span, {}};
    double start = 0;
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

DiagramLayout per_instruction_layout(const std::vector<double>& durations) {
    auto per_row = static_cast<std::size_t>(kDiagramWidth / kNarrowestBox);
    double width = kDiagramWidth / static_cast<double>(std::min(durations.size(), per_row));
    DiagramLayout layout{false, 0, {}};
    double start = 0;
    for (std::size_t i = 0; i < durations.size(); ++i) {
        if (i % per_row == 0) layout.rows.push_back({{}, start, start});
        DiagramRow& row = layout.rows.back();
        row.boxes.push_back({i, static_cast<double>(row.boxes.size()) * width, width});
        start += durations[i];
        row.end = start;
    }
    return layout;
}

// Every length and their sum finite and above 0, as a time axis needs.
bool has_a_time_scale(const std::vector<double>& durations) {
    double total = 0;
    for (double d : durations) {
        if (!std::isfinite(d) || d <= 0) return false;
        total += d;
    }
    return std::isfinite(total);
}

}  // namespace

DiagramLayout layout_diagram(const std::vector<double>& durations) {
    if (durations.empty()) return {true, 0, {}};
    auto [shortest, longest] = std::minmax_element(durations.begin(), durations.end());
    DiagramLayout per_instruction = per_instruction_layout(durations);
    // Linear while the longest instruction fits a row, the shortest still shows its label, and
    // the picture stays short: a few rows, or at most twice as many as one box per instruction.
    if (!has_a_time_scale(durations)) return per_instruction;
    if (*longest * kNarrowestBox > *shortest * kDiagramWidth) return per_instruction;
    DiagramLayout linear = linear_layout(durations, *shortest, *longest);
    if (!std::isfinite(linear.px_per_unit) || linear.px_per_unit <= 0) return per_instruction;
    constexpr std::size_t kFewRows = 4;
    std::size_t rows = linear.rows.size();
    if (rows > kFewRows && rows > 2 * per_instruction.rows.size()) return per_instruction;
    return linear;
}

}  // namespace ddspulse::inspect

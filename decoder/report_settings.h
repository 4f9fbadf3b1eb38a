// What the user told the tool besides the trace, as every report needs it.
#ifndef DDSPULSE_INSPECT_REPORT_SETTINGS_H
#define DDSPULSE_INSPECT_REPORT_SETTINGS_H

#include <cstddef>
#include <optional>
#include <string>

namespace ddspulse::inspect {

struct ReportSettings {
    std::string trace_name;           // the file name, or "standard input"
    std::optional<double> clock_mhz;  // no clock: frequencies as fractions, times in cycles
};

// How the timing diagram draws its time axis.
enum class DiagramAxis { Auto, Linear, PerInstruction };

// Which instructions the timing diagram draws, and how.
struct DiagramSettings {
    std::size_t from = 0;           // the first instruction drawn
    std::optional<std::size_t> to;  // the last; without it, a bounded number from `from`
    DiagramAxis axis = DiagramAxis::Auto;
};

}  // namespace ddspulse::inspect

#endif

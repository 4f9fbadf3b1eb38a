// What the user told the tool besides the trace, as every report needs it.
#ifndef DDSPULSE_INSPECT_REPORT_SETTINGS_H
#define DDSPULSE_INSPECT_REPORT_SETTINGS_H

#include <optional>
#include <string>

namespace ddspulse::inspect {

struct ReportSettings {
    std::string trace_name;           // the file name, or "standard input"
    std::optional<double> clock_mhz;  // no clock: frequencies as fractions, times in cycles
};

}  // namespace ddspulse::inspect

#endif

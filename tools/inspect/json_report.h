// The report as one JSON document, for scripts. Key names are documented in the README.
#ifndef DDSPULSE_INSPECT_JSON_REPORT_H
#define DDSPULSE_INSPECT_JSON_REPORT_H

#include <nlohmann/json.hpp>

#include "board_contents.h"
#include "program_timing.h"

namespace ddspulse::inspect {

nlohmann::ordered_json json_report(const BoardContents& contents, const ReportSettings& settings);

}  // namespace ddspulse::inspect

#endif

// The report as one JSON document, for scripts. Key names are documented in the README.
#ifndef DDSPULSE_INSPECT_JSON_REPORT_H
#define DDSPULSE_INSPECT_JSON_REPORT_H

#include <ostream>

#include "board_contents.h"
#include "report_settings.h"

namespace ddspulse::inspect {

// One document, indented by two blanks, with a line end.
void write_json_report(std::ostream& out, const BoardContents& contents,
                       const ReportSettings& settings);

}  // namespace ddspulse::inspect

#endif

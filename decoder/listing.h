// The default report: what the board holds, in MHz, degrees and ns, for a person to read.
#ifndef DDSPULSE_INSPECT_LISTING_H
#define DDSPULSE_INSPECT_LISTING_H

#include <cstddef>
#include <ostream>

#include "board_contents.h"
#include "report_settings.h"

namespace ddspulse::inspect {

// The listing shows the first warnings only; the JSON report holds every one.
constexpr std::size_t kListedWarnings = 50;

void write_listing(std::ostream& out, const BoardContents& contents,
                   const ReportSettings& settings);

}  // namespace ddspulse::inspect

#endif

// The default report: what the board holds, in MHz, degrees and ns, for a person to read.
#ifndef DDSPULSE_INSPECT_LISTING_H
#define DDSPULSE_INSPECT_LISTING_H

#include <ostream>

#include "board_contents.h"
#include "report_settings.h"

namespace ddspulse::inspect {

void write_listing(std::ostream& out, const BoardContents& contents,
                   const ReportSettings& settings);

}  // namespace ddspulse::inspect

#endif

// The reports of a decoded trace, by the name that asks for each; "program" where the program
// library is part of the build.
#ifndef DDSPULSE_DECODER_REPORT_FORMS_H
#define DDSPULSE_DECODER_REPORT_FORMS_H

#include <ostream>
#include <string>

#include "board_contents.h"
#include "report_settings.h"

namespace ddspulse::inspect {

using ReportWriter = void (*)(std::ostream&, const BoardContents&, const ReportSettings&);

// The writer of the report named `name`, or nullptr.
ReportWriter report_writer(const std::string& name);
// Why the report named `name` cannot be made without a clock, or nullptr when it can: a program
// file gives its frequencies in MHz and its lengths in ns, a waveform its times in seconds.
const char* needs_clock(const std::string& name);

// "listing, json, program", for a message.
std::string report_names();

}  // namespace ddspulse::inspect

#endif

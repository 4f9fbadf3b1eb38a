// The program file of what a trace left in the board: loading it writes the trace's loads again.
#ifndef DDSPULSE_INSPECT_PROGRAM_FILE_H
#define DDSPULSE_INSPECT_PROGRAM_FILE_H

#include <ostream>

#include "board_contents.h"
#include "report_settings.h"

namespace ddspulse::inspect {

// The memories the trace opened a load of, with the clock and port base given to the tool;
// registers, flags, opcodes and operands as numbers. Needs the clock.
void write_program_file(std::ostream& out, const BoardContents& contents,
                        const ReportSettings& settings);

}  // namespace ddspulse::inspect

#endif

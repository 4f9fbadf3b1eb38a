// What a checked program would leave in the board, for its diagram: drawn straight from the
// program's plan, with the names the program gives, and no trace in between.
#ifndef DDSPULSE_DECODER_PROGRAM_DRAWING_H
#define DDSPULSE_DECODER_PROGRAM_DRAWING_H

#include <string>

#include "board_contents.h"
#include "ddspulse/program/model.h"
#include "ddspulse/program/plan.h"
#include "diagram_names.h"
#include "report_settings.h"

namespace ddspulse::inspect {

struct ProgramDrawing {
    BoardContents contents;
    ReportSettings report;  // titled after `source_name`, at the program's clock
    DiagramNames names;
};

void draw_plan(const program::Plan& plan, const std::string& source_name, ProgramDrawing& into);

}  // namespace ddspulse::inspect

#endif

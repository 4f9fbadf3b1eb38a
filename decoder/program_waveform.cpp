/*
 * Passes a program's plan through ProgramDrawing, whose filled contents and report settings
 * write_vcd then turns into the waveform.
 */
#include "program_waveform.h"

#include "program_drawing.h"

namespace ddspulse::inspect {

void write_program_vcd(std::ostream& out, const program::Plan& plan, const std::string& source_name,
                       VcdVectors vectors) {
    ProgramDrawing drawing;
    draw_plan(plan, source_name, drawing);
    write_vcd(out, drawing.contents, drawing.report, vectors);
}

}  // namespace ddspulse::inspect

"""A program's timing diagram, drawn by the decoder library in this process straight from the
program's check: no trace, no child process, and neither a Board open here nor the driver is
touched."""

from typing import Optional

from . import _decoder, programs
from .errors import DdspulseError, ProgramError

__all__ = ["program_svg"]


def program_svg(program: "programs.AnyProgram", first: Optional[int] = None,
                last: Optional[int] = None, axis: Optional[str] = None) -> str:
    """The diagram of what loading `program` puts in the instruction memory, titled after the
    program's file or name, with the names it gives beside the numbers."""
    options = _decoder.diagram_options("Program.svg", first, last, axis)
    text, format, source_name = programs.as_text(program)
    title = source_name or "program"  # a Program or dict has no file of its own
    status, svg, messages = _decoder.draw_program(text, format, title, options)
    if status != _decoder.REFUSED:
        return svg
    report = programs.dry_run(program)  # the problems, each with its line and place
    if not report["ok"]:
        raise ProgramError(programs.problems_of(report, "problems"),
                           programs.problems_of(report, "warnings"))
    raise DdspulseError(f"drawing {title}: " + "; ".join(messages))

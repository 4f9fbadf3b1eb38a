"""A program's waveform (VCD, for GTKWave or PulseView), made by the decoder library in this
process straight from the program's check, as its diagram is: no trace, no child process, and
no driver touched."""

from . import _decoder, programs
from .errors import DdspulseError, ProgramError, WrongType

__all__ = ["program_vcd", "vcd_form"]


def vcd_form(operation: str, bits: bool) -> str:
    """The decoder's name for the waveform: "vcd", or "vcd-bits" with every vector as its bits."""
    if not isinstance(bits, bool):
        raise WrongType(operation, "bits", f"bits: given {bits!r} ({type(bits).__name__}): "
                        "expected True or False")
    return "vcd-bits" if bits else "vcd"


def program_vcd(program: "programs.AnyProgram", bits: bool = False) -> str:
    """The waveform of what loading `program` puts in the instruction memory, in program order
    on the program's clock, titled after the program's file or name."""
    form = vcd_form("Program.vcd", bits)
    text, format, source_name = programs.as_text(program)
    title = source_name or "program"
    status, vcd, messages = _decoder.draw_program(text, format, title, [("form", form)],
                                                  "ddspulse_decoder_program_vcd")
    if status != _decoder.REFUSED:
        return vcd
    report = programs.dry_run(program)
    if not report["ok"]:
        raise ProgramError(programs.problems_of(report, "problems"),
                           programs.problems_of(report, "warnings"))
    raise DdspulseError(f"writing the waveform of {title}: " + "; ".join(messages))

"""ddspulse: the DDS pulse-programmer board from Python.

- Board: the board at a port base with a clock; open/close pair InitMorvix/CloseMorvix, and
  every operation raises an exception in place of a result code.
- Program, Instruction, Register, read_program, check, dry_run: whole programs, checked and
  dry-run by the program library (Board.load loads them).
- read_trace: a simulator trace decoded by the decoder library (ddspulse-inspect's decoder);
  Trace.svg and Program.svg draw timing diagrams, Trace.vcd and Program.vcd write waveforms
  (VCD), in this process.
- simulator.configure: the simulator's settings for the next Board.open().
- lowlevel: the C functions themselves, with their exact prototypes.

Every error the package raises is a DdspulseError (errors.py).
"""

from . import lowlevel, simulator, vocabulary
from ._version import __version__
from .board import Board, BoardWarning
from .errors import (BoardNotOpen, DdspulseError, DriverError, InvalidArgument, LibraryError,
                     LoadInterrupted, LoadNotOpen, OutOfMemory, ProgramError, ProgramFileError,
                     TraceError, WrongThread, WrongType)
from .programs import (AnyProgram, CheckResult, Instruction, Problem, Program, ProgramFile,
                       Register, Tolerances, check, dry_run, read_program)
from .traces import Trace, read_trace


# The board's constants (REG_*, TARGET_*, BOARD_ERR_INVALID_ARGUMENT) and the Target and
# ResultCode IntEnums come from the board library at their first use (__getattr__ below); the
# IntEnums are listed here, the constants are in ddspulse.vocabulary.constants().
_FROM_THE_LIBRARY = ("Target", "ResultCode")

__all__ = [
    "__version__", "lowlevel", "simulator", "vocabulary",
    "Board", "BoardWarning",
    "AnyProgram", "CheckResult", "Instruction", "Problem", "Program", "ProgramFile", "Register",
    "Tolerances", "check", "dry_run", "read_program",
    "Trace", "read_trace",
    "DdspulseError", "LibraryError", "InvalidArgument", "WrongType", "DriverError", "WrongThread",
    "BoardNotOpen", "LoadNotOpen", "ProgramError", "TraceError", "LoadInterrupted",
    "OutOfMemory", "ProgramFileError",
    *_FROM_THE_LIBRARY,
]


def __getattr__(name: str) -> object:
    """The board's constants and the Target and ResultCode IntEnums, from the board library at
    their first use."""
    if name in _FROM_THE_LIBRARY:
        return getattr(vocabulary, name)
    if name.isupper():
        constants = vocabulary.constants()
        if name in constants:
            return constants[name]
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")

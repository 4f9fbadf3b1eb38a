"""ddspulse: the DDS pulse-programmer board from Python.

- Board: the board at a port base with a clock; open/close pair InitMorvix/CloseMorvix, and
  every operation raises an exception in place of a result code.
- Program, Instruction, Register, read_program, check, dry_run: whole programs, checked and
  dry-run by the program library (Board.load loads them).
- read_trace: a simulator trace decoded by the decoder library (ddspulse-inspect's decoder);
  Trace.svg and Program.svg draw timing diagrams, in this process.
- simulator.configure: the simulator's settings for the next Board.open().
- lowlevel: the C functions themselves, with their exact prototypes.

Every error the package raises is a DdspulseError (errors.py).
"""

from . import lowlevel, simulator
from ._version import __version__
from .board import Board, BoardWarning
from .declarations import CONSTANTS
from .errors import (BoardNotOpen, DdspulseError, DriverError, InvalidArgument, LibraryError,
                     LoadInterrupted, LoadNotOpen, OutOfMemory, ProgramError, ProgramFileError,
                     TraceError, WrongThread, WrongType)
from .programs import (AnyProgram, CheckResult, Instruction, Problem, Program, ProgramFile,
                       Register, Tolerances, check, dry_run, read_program)
from .traces import Trace, read_trace

globals().update(CONSTANTS)

__all__ = [
    "__version__", "lowlevel", "simulator",
    "Board", "BoardWarning",
    "AnyProgram", "CheckResult", "Instruction", "Problem", "Program", "ProgramFile", "Register",
    "Tolerances", "check", "dry_run", "read_program",
    "Trace", "read_trace",
    "DdspulseError", "LibraryError", "InvalidArgument", "WrongType", "DriverError", "WrongThread",
    "BoardNotOpen", "LoadNotOpen", "ProgramError", "TraceError", "LoadInterrupted",
    "OutOfMemory", "ProgramFileError",
    "CONSTANTS", *sorted(CONSTANTS),
]

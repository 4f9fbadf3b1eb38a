"""ddspulse: the DDS pulse-programmer board from Python.

- Board: the board at a port base with a clock; open/close pair InitMorvix/CloseMorvix, and
  every operation raises an exception in place of a result code.
- Program, Instruction, Register, read_program, check, dry_run: whole programs, checked and
  dry-run by the program library (Board.load loads them).
- read_trace: a simulator trace decoded by ddspulse-inspect.
- simulator.configure: the simulator's settings for the next Board.open().
- lowlevel: the C functions themselves, with their exact prototypes.
"""

from . import lowlevel, simulator, vocabulary
from ._version import __version__
from .board import Board, BoardWarning
from .errors import (BoardNotOpen, DdspulseError, DriverError, InvalidArgument, LibraryError,
                     LoadInterrupted, LoadNotOpen, ProgramError, TraceError, WrongThread,
                     WrongType)
from .programs import (CheckResult, Instruction, Problem, Program, ProgramFile, Register,
                       Tolerances, check, dry_run, read_program)
from .traces import Trace, read_trace


def __getattr__(name):
    """The board's constants (REG_*, TARGET_*, BOARD_ERR_INVALID_ARGUMENT) and the Target and
    ResultCode IntEnums, from the board library at their first use."""
    if name in ("Target", "ResultCode"):
        return getattr(vocabulary, name)
    if name.isupper():
        constants = vocabulary.constants()
        if name in constants:
            return constants[name]
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")

"""The exceptions that the package raises in place of the C functions' result codes: every
one is a DdspulseError, and some are also the built-in error a Python user expects there
(ValueError, TypeError, RuntimeError, MemoryError, OSError). KeyboardInterrupt after a load
stopped by Ctrl-C is Python's own."""

from typing import Any, Dict, Iterable, Optional

__all__ = ["DdspulseError", "LibraryError", "InvalidArgument", "WrongType", "DriverError",
           "WrongThread", "BoardNotOpen", "LoadNotOpen", "ProgramError", "PROBLEMS_SHOWN",
           "TraceError", "LoadInterrupted", "OutOfMemory", "ProgramFileError"]


class DdspulseError(Exception):
    """Base of every error of this package."""


class LibraryError(DdspulseError):
    """A shared library or tool of the project was not found, or is of another major version."""


class InvalidArgument(DdspulseError, ValueError):
    """An argument outside what the board accepts; nothing was written.

    `argument` names it, `operation` the call that refused it; the message gives what was
    given and what is allowed."""

    def __init__(self, operation: str, argument: Optional[str], message: str) -> None:
        super().__init__(f"{operation}: {message}")
        self.operation = operation
        self.argument = argument


class WrongType(InvalidArgument, TypeError):
    """An argument of a type the call does not take (a float for a register, a bool for a
    number); nothing was written."""


class DriverError(DdspulseError):
    """The driver refused a call or a port write failed.

    `result` is the driver's result, unchanged; `operation` the call; `memory` and `entry` the
    memory being loaded and the number of the word whose writes failed (None outside a load);
    for a program load, `write` to `last_write` the writes (counted from 1 at the load's first)
    of the operation that failed, the failed one among them, and `receipt` the loader's record.
    """

    def __init__(self, operation: str, result: int, message: str, memory: Optional[str] = None,
                 entry: Optional[int] = None, write: Optional[int] = None,
                 last_write: Optional[int] = None, receipt: Optional[dict] = None) -> None:
        super().__init__(f"{operation}: {message}")
        self.operation = operation
        self.result = result
        self.memory = memory
        self.entry = entry
        self.write = write
        self.last_write = last_write
        self.receipt = receipt


class WrongThread(DdspulseError, RuntimeError):
    """A driver call from another thread (or process) than the one that opened the driver.

    The port-I/O driver is granted the board's ports for the opening thread alone; the call is
    refused here, before it reaches C."""


class BoardNotOpen(DdspulseError, RuntimeError):
    """A board operation on a Board that is not open, or a second Board opened while one is:
    the board library's state is one per process."""


class LoadNotOpen(DdspulseError, RuntimeError):
    """A word for a memory whose load is not the open one (a frequency while the phase bank is
    open, an instruction before begin_load): the board would store it in the wrong memory."""


# Problems an exception's message shows, as ddspulse-load prints them; `problems` has them all.
PROBLEMS_SHOWN = 20


class ProgramError(DdspulseError, ValueError):
    """A program that failed its check; nothing was written. `problems` and `warnings` are
    lists of Problem; the message shows the first PROBLEMS_SHOWN problems and counts the rest."""

    def __init__(self, problems: Iterable[Any], warnings: Iterable[Any] = ()) -> None:
        problems = list(problems)
        lines = [p.message for p in problems[:PROBLEMS_SHOWN]]
        if len(problems) > PROBLEMS_SHOWN:
            lines.append(f"{len(problems) - PROBLEMS_SHOWN} more problems not shown: "
                         "the exception's `problems` lists them all")
        text = "\n".join(lines)
        super().__init__(f"the program has {len(problems)} problem(s):\n{text}")
        self.problems = list(problems)
        self.warnings = list(warnings)


class TraceError(DdspulseError):
    """ddspulse-inspect could not read a trace (a file that cannot be opened, a line that is not
    in the trace format); the message is the tool's."""


class LoadInterrupted(DdspulseError):
    """A program load stopped by a signal (SIGTERM, or SIGINT under a handler of the program's
    own) whose handler returned. The board was halted; `signal` is the signal's number and
    `receipt` the loader's record, whose "interrupted" says where the load stopped."""

    def __init__(self, message: str, signal: Optional[int] = None,
                 receipt: Optional[dict] = None) -> None:
        super().__init__(message)
        self.signal = signal
        self.receipt = receipt


class OutOfMemory(DdspulseError, MemoryError):
    """The program library ran out of memory making its report."""


class ProgramFileError(DdspulseError, OSError):
    """A program file that could not be read (missing, a folder, not readable): `errno`,
    `strerror` and `filename` as the system gave them. Each is also the system's own kind of
    OSError (FileNotFoundError, IsADirectoryError, PermissionError, ...)."""


_FILE_ERRORS: Dict[type, type] = {}


def program_file_error(error: OSError, path: str) -> ProgramFileError:
    """A ProgramFileError that is also `error`'s own kind of OSError."""
    kind = type(error)
    if kind not in _FILE_ERRORS:
        _FILE_ERRORS[kind] = type(ProgramFileError.__name__, (ProgramFileError, kind),
                                  {"__module__": __name__, "__doc__": ProgramFileError.__doc__})
    return _FILE_ERRORS[kind](error.errno, f"cannot read the program: {error.strerror}", path)

"""The exceptions that the package raises in place of the C functions' result codes."""


class DdspulseError(Exception):
    """Base of every error of this package."""


class LibraryError(DdspulseError):
    """A shared library or tool of the project was not found, or is of another major version."""


class InvalidArgument(DdspulseError, ValueError):
    """An argument outside what the board accepts; nothing was written.

    `argument` names it, `operation` the call that refused it; the message gives what was
    given and what is allowed."""

    def __init__(self, operation, argument, message):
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

    def __init__(self, operation, result, message, memory=None, entry=None, write=None,
                 last_write=None, receipt=None):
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

    def __init__(self, problems, warnings=()):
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

    def __init__(self, message, signal=None, receipt=None):
        super().__init__(message)
        self.signal = signal
        self.receipt = receipt

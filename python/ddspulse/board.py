"""Board: the board at a port base with a clock, opened and closed through the driver, whose
operations raise an exception where the C functions return a code.

    with ddspulse.Board(clock_mhz=100.0) as board:
        board.begin_load(ddspulse.TARGET_FREQUENCY)
        board.load_frequency(6.25)
        board.end_load()
        print("status:", board.read_status())

The board library's state (port base, clock, instruction numbering) is one per process, so one
Board is open at a time; every call must come from the thread that opened it.
"""

import atexit
import ctypes
import os
import signal
import threading
import warnings
import weakref
from typing import Any, Dict, List, Optional, Union

from . import argument_rules as rules
from . import interrupts, libraries, programs, threads, vocabulary
from .declarations import MOST_RETRIES
from .errors import (BoardNotOpen, DriverError, InvalidArgument, LoadInterrupted, LoadNotOpen,
                     ProgramError, WrongThread)

__all__ = ["Board", "BoardWarning"]

# The memories and constants are the board library's vocabulary, read at their first use.
OTHER_BOARD_PLACES = ("board.port_base", "board.clock_mhz")

_open_lock = threading.RLock()
_open_board = None  # _Opening of the Board open in this process, if any


if hasattr(os, "register_at_fork"):
    def _new_lock():
        global _open_lock
        _open_lock = threading.RLock()

    os.register_at_fork(after_in_child=_new_lock)


class BoardWarning(UserWarning):
    """A value the board loads as given that is probably not what was meant (a frequency above
    half the clock aliases)."""


class _Opening:
    """One opening of the driver by a Board: what its finalizer needs to close it, without the
    Board itself (a finalizer that held the Board would keep it from being collected)."""

    def __init__(self):
        self.process = os.getpid()
        self.thread = threading.current_thread()
        self.open = True
        self.dropped = False  # collected in another thread, left for its own to close

    def is_here(self):
        """True while open in this process (a child made by fork inherits the parent's)."""
        return self.open and self.process == os.getpid()


def _close_dropped(opening):
    """Closes the driver for a Board collected, or still open at interpreter exit, without
    close(). Nothing is closed in a child made by fork (the opening is its parent's), nor from
    another thread (the driver is the opening thread's alone): that thread's next Board.open(),
    or the interpreter's exit when it is the main thread, closes it then."""
    global _open_board
    with _open_lock:
        if not opening.is_here():
            return
        if opening.thread is not threading.current_thread():
            opening.dropped = True
            return
        opening.open = False
        if _open_board is opening:
            _open_board = None
        libraries.board().CloseMorvix()
        threads.closed()


@atexit.register
def _close_left_open():
    opening = _open_board
    if opening is not None and opening.dropped:
        _close_dropped(opening)


def _warn_of(found: List[str], operation: str) -> None:
    for warning in found:
        warnings.warn(f"{operation}: {warning}", BoardWarning, stacklevel=3)


class Board:
    def __init__(self, *, clock_mhz: float, port_base: Optional[int] = None) -> None:
        """The board at `port_base` (its first of eight ports; by default the board's, 0x340)
        with a clock of `clock_mhz` MHz. Nothing is opened or written until open()."""
        if port_base is None:
            port_base = vocabulary.default_port_base()
        port_base = rules.whole("Board", "port_base", port_base)
        clock_mhz = rules.real("Board", "clock_mhz", clock_mhz)
        _warn_of(rules.check_board("Board", port_base, clock_mhz), "Board")
        self._port_base = port_base
        self._clock_mhz = clock_mhz
        self._opening = None  # _Opening while open
        self._finalizer = None
        self._memory = None  # target code of the open load
        self._entries = 0  # words loaded into it

    # Settings

    @property
    def port_base(self) -> int:
        return self._port_base

    @property
    def clock_mhz(self) -> float:
        return self._clock_mhz

    @clock_mhz.setter
    def clock_mhz(self, mhz: float) -> None:
        """A new clock, used by the frequency and instruction loads that follow."""
        if self._opening is not None:
            self._require_own("clock_mhz")
        mhz = rules.real("clock_mhz", "clock_mhz", mhz)
        _warn_of(rules.check_board("clock_mhz", self._port_base, mhz), "clock_mhz")
        self._clock_mhz = mhz
        if self.is_open:
            self._c().board_set_clock_mhz(mhz)

    # Opening and closing

    @property
    def is_open(self) -> bool:
        """True while open in this process (not in a child made by fork: the parent's)."""
        return self._opening is not None and self._opening.is_here()

    def open(self) -> "Board":
        """Sets the port base and clock in the board library and opens the driver
        (InitMorvix). Returns the Board."""
        global _open_board
        with _open_lock:
            if self.is_open:
                raise BoardNotOpen("open: this Board is open already")
            if _open_board is not None and _open_board.dropped:
                _close_dropped(_open_board)
            if _open_board is not None and _open_board.is_here():
                raise BoardNotOpen("open: another Board is open in this process; close it "
                                   "first (the board library keeps one port base, clock and "
                                   "instruction numbering per process)")
            library = self._c()
            threads.check("InitMorvix", opening=True)
            library.board_set_port_base(self._port_base)
            library.board_set_clock_mhz(self._clock_mhz)
            result = library.InitMorvix()
            if result != 0:
                # A driver may count itself open whatever it returned: closed again, so that
                # nothing is left half open.
                closed = library.CloseMorvix()
                raise DriverError("open", result, f"InitMorvix returned {_meant(result)} (and the "
                                  f"CloseMorvix after it {closed}): the driver did not open; "
                                  "see its message on standard error")
            threads.opened()
            self._opening = _open_board = _Opening()
            self._finalizer = weakref.finalize(self, _close_dropped, self._opening)
        return self

    def close(self) -> int:
        """Closes the driver (CloseMorvix). Returns its result, 0; a nonzero one raises
        DriverError, and the Board is closed all the same."""
        global _open_board
        self._require_open("close")
        self._finalizer.detach()
        result = self._c().CloseMorvix()
        threads.closed()
        with _open_lock:
            self._opening.open = False
            if _open_board is self._opening:
                _open_board = None
            self._opening = None
            self._memory = None
        if result != 0:
            raise DriverError("close", result, f"CloseMorvix returned {_meant(result)}")
        return result

    def __enter__(self) -> "Board":
        return self.open()

    def __exit__(self, kind: Any, error: Any, trace: Any) -> bool:
        if self.is_open:
            self.close()
        return False

    # Control commands

    def begin_load(self, target: int) -> None:
        """Resets the board and opens a load of one memory (a TARGET_* code): the words that
        follow fill it from its first word."""
        target = rules.whole("begin_load", "target", target)
        self._require_open("begin_load")
        result = self._c().board_begin_load(target) if rules.fits_c_int(target) else \
            vocabulary.BOARD_ERR_INVALID_ARGUMENT
        if result == vocabulary.BOARD_ERR_INVALID_ARGUMENT:
            codes = ", ".join(f"{m.target} ({m.key})" for m in vocabulary.memories())
            raise InvalidArgument("begin_load", "target",
                                  f"target: given {target}: not one of the board's memories: "
                                  f"{codes}")
        self._memory, self._entries = None, 0
        self._raise_failure("begin_load", result,
                            f"of the opening of {vocabulary.memory(target).key}")
        self._memory = target

    def end_load(self) -> None:
        """Ends the open load."""
        self._command("end_load")

    def run(self) -> None:
        """Starts the board's pulse program."""
        self._command("run")

    def halt(self) -> None:
        """Halts the board (its reset)."""
        self._command("halt")

    def _command(self, operation):
        # A control command closes whatever load was open, whether or not its writes succeed.
        self._require_open(operation)
        result = getattr(self._c(), "board_" + operation)()
        self._memory = None
        self._raise_failure(operation, result)

    def read_status(self) -> int:
        """The board's status: the driver's value, unchanged."""
        self._require_open("read_status")
        return self._c().board_read_status()

    # Words

    def load_frequency(self, mhz: float) -> None:
        """Loads the next frequency register of the open load with `mhz` MHz."""
        self._load_register("load_frequency", (vocabulary.TARGET_FREQUENCY,), "mhz", mhz,
                            "board_load_frequency")

    def load_phase(self, degrees: float) -> None:
        """Loads the next register of the open phase bank with `degrees`."""
        self._load_register("load_phase", (vocabulary.TARGET_PHASE_A, vocabulary.TARGET_PHASE_B),
                            "degrees", degrees, "board_load_phase")

    def load_instruction(self, freq_reg: int = 0, phase_a_reg: int = 0,
                         enable_a: Union[bool, int] = True, phase_b_reg: int = 0,
                         enable_b: Union[bool, int] = True, flags: int = 0, opcode: int = 0,
                         data: int = 0, *, length_ns: float) -> int:
        """Loads the next instruction and returns its number (0 for the first of the load)."""
        operation = "load_instruction"
        given = locals()
        arguments = {name: rules.whole(operation, name, given[name])
                     for name in ("freq_reg", "phase_a_reg", "phase_b_reg", "flags", "opcode",
                                  "data")}
        arguments["enable_a"] = rules.switch(operation, "enable_a", enable_a)
        arguments["enable_b"] = rules.switch(operation, "enable_b", enable_b)
        arguments["length_ns"] = rules.real(operation, "length_ns", length_ns)
        self._require_load(operation, (vocabulary.TARGET_INSTRUCTIONS,))
        number = ctypes.c_int(-1)
        values = [arguments[name] for name in rules.INSTRUCTION_ARGUMENTS]
        if all(rules.fits_c_int(v) for v in values[:-1]):
            result = self._c().board_load_instruction_numbered(*values, ctypes.byref(number))
        else:
            result = vocabulary.BOARD_ERR_INVALID_ARGUMENT
        if result == vocabulary.BOARD_ERR_INVALID_ARGUMENT:
            raise rules.instruction_refusal(operation, self._clock_mhz, arguments)
        self._raise_failure(operation, result, self._entry_text())
        self._entries += 1
        return number.value

    # Whole programs

    def load(self, program: programs.AnyProgram, run: bool = False, retries: int = 0,
             receipt_instructions: bool = True) -> Dict[str, Any]:
        """Checks the whole program, then loads it (each memory as one load) and returns the
        receipt as a dict. A program with any problem raises ProgramError before anything is
        written; a failed write raises DriverError with the memory, entry and write. `retries`
        re-sends a failed memory from its start up to that many times; `run` starts the board
        after the load. The receipt's "instructions" is each instruction's words and timing (the
        same list as the dry run's); receipt_instructions=False leaves it out (None), as at
        10^5 instructions the list takes longer to make and read than the load itself. SIGINT or
        SIGTERM stops the load between words with the board halted, and then acts as it would have:
        KeyboardInterrupt, whose `receipt` says where the load stopped, or SIGTERM raised again
        under its previous handler."""
        self._require_open("load")
        run = bool(run)
        receipt_instructions = bool(receipt_instructions)
        retries = rules.whole("load", "retries", retries)
        if not 0 <= retries <= MOST_RETRIES:
            raise InvalidArgument("load", "retries",
                                  f"retries: given {retries}: the times a failed memory is sent "
                                  f"again must be from 0 to {MOST_RETRIES}")
        given = programs.as_file(program)
        threads.check("load")
        # The library checks the program once, and refuses one for another board before it
        # writes anything.
        options = programs.json.dumps({
            "run": run, "retries": retries, "stop_on_signals": True,
            "board": {"port_base": self._port_base, "clock_mhz": self._clock_mhz},
            "receipt_instructions": receipt_instructions})
        self._memory = None
        watch = interrupts.Watch(libraries.program().ddspulse_program_request_stop)
        receipt = None
        try:
            with watch:
                receipt = programs.call("ddspulse_program_load", given, options)
        finally:
            if watch.requested:
                self._clear_stop_request()
            library = self._c()
            library.board_set_port_base(self._port_base)
            library.board_set_clock_mhz(self._clock_mhz)
        stopped_by = (receipt.get("interrupted") or {}).get("signal") or \
            next(iter(watch.signals), None)
        if stopped_by:
            interrupts.deliver(stopped_by, _interruption_text(stopped_by, receipt),
                               LoadInterrupted, signal=stopped_by, receipt=receipt)
        failure = receipt.get("failure")
        if failure:
            raise _load_failure(failure, receipt)
        if not receipt["ok"]:
            other_board = _other_board_problems(receipt)
            if other_board:
                raise InvalidArgument("load", "program", "program: " + "; ".join(
                    p["message"][p["message"].find(p["where"]):] for p in other_board))
            raise ProgramError(programs.problems_of(receipt, "problems", program),
                               programs.problems_of(receipt, "warnings", program))
        return receipt

    @staticmethod
    def _clear_stop_request():
        # The watching thread may have asked for a stop after the library returned (a signal
        # while the receipt was written, or a second one): the request would stop the next
        # load. Every call of the library clears it when it returns; a check of no text is the
        # cheapest.
        programs.call("ddspulse_program_check", programs.ProgramFile("", "program", "toml"))

    # Helpers

    @staticmethod
    def _c():
        return libraries.board()

    def _require_own(self, operation):
        """Raises WrongThread unless this thread of this process opened this Board."""
        if self._opening.process != os.getpid():
            raise WrongThread(f"{operation}: this Board was opened by process "
                              f"{self._opening.process}; this process was made from it by fork "
                              "and must open a Board of its own")
        threads.check(operation)

    def _require_open(self, operation):
        if self._opening is not None:
            self._require_own(operation)
        if not self.is_open:
            raise BoardNotOpen(f"{operation}: the Board is not open: call open() first, or use "
                               "it in a with statement")
        threads.check(operation)

    def _require_load(self, operation, targets):
        self._require_open(operation)
        if self._memory not in targets:
            wanted = " or ".join(vocabulary.memory(t).key for t in targets)
            now = vocabulary.memory(self._memory).key if self._memory is not None else \
                "no memory"
            raise LoadNotOpen(f"{operation}: the open load is of {now}, not {wanted}: call "
                               f"begin_load({' or '.join(_target_names(targets))}) first")

    def _load_register(self, operation, targets, argument, value, c_name):
        value = rules.real(operation, argument, value)
        self._require_load(operation, targets)
        for warning in rules.check_register(operation, self._clock_mhz, self._memory,
                                            self._entries, value):
            warnings.warn(f"{operation}: {warning}", BoardWarning, stacklevel=3)
        result = getattr(self._c(), c_name)(value)
        self._raise_failure(operation, result, self._entry_text())
        self._entries += 1

    def _entry_text(self):
        return f"of {vocabulary.memory(self._memory).entry} {self._entries} of this load"

    def _raise_failure(self, operation, result, place=None):
        if result == 0:
            return
        memory = vocabulary.memory(self._memory).key if self._memory is not None else None
        entry = self._entries if self._memory is not None else None
        where = f" {place}" if place else ""
        raise DriverError(operation, result,
                          f"a port write{where} failed with the driver's result "
                          f"{_meant(result)}; the writes after it were not made", memory=memory,
                          entry=entry)


def _load_failure(failure, receipt):
    entry = "" if failure.get("entry") is None else f" entry {failure['entry']}"
    writes = (f"write {failure['write']}" if failure["last_write"] == failure["write"] else
              f"writes {failure['write']} to {failure['last_write']}")
    return DriverError("load", failure["result"],
                       f"a port write of {failure['memory']}{entry} ({failure['operation']}, "
                       f"{writes} of the load) failed with the driver's result "
                       f"{failure['result']}; the load stopped there and {_halt_text(receipt)}",
                       memory=failure["memory"], entry=failure.get("entry"),
                       write=failure["write"], last_write=failure["last_write"],
                       receipt=receipt)


def _other_board_problems(receipt):
    """The load's problems when they are only that the program is for another board (the
    library names these by the board's keys, with no line: they are not the file's)."""
    problems = receipt.get("problems", [])
    if problems and all(p.get("line") is None and p.get("where") in OTHER_BOARD_PLACES
                        for p in problems):
        return problems
    return []


def _interruption_text(number, receipt):
    name = signal.Signals(number).name
    stop = receipt.get("interrupted")
    if stop is None:
        if receipt["ok"]:
            return f"load: {name} arrived after the load had ended: the board holds the program"
        if receipt.get("failure"):
            return f"{_load_failure(receipt['failure'], receipt)}; then {name} arrived"
        return (f"load: {name} arrived while the program was checked: it has "
                f"{len(receipt.get('problems', []))} problem(s) and nothing was written")
    if stop["operation"] == "check":
        return (f"load: interrupted by {name} while the program was read and checked, before "
                "its first write: nothing was written, and the board was not halted")
    places = {"word": f"{stop['memory']}[{stop['entry']}]",
              "opening": f"the opening of {stop['memory']}",
              "end_load": "the end of the load", "run": "the run sequence"}
    return (f"load: interrupted by {name} before {places.get(stop['operation'], stop['operation'])}"
            f", after write {stop['after_write']} of the load: the load stopped there and "
            f"{_halt_text(receipt)}")


def _halt_text(receipt):
    """What became of the halt that follows a failed load, as its step in the receipt says."""
    halts = [step for step in receipt.get("steps", []) if step.get("step") == "halt"]
    if not halts:
        return "the board was not halted"
    result = halts[-1]["result"]
    if result == 0:
        return "the board was halted"
    return (f"the board could not be halted either (the halt's write failed with the driver's "
            f"result {result}) and does not hold the program")


def _meant(result):
    """A driver's or the library's result with its meaning, "-8 (the board is held ...)"; a
    result that is none of their codes (an injected failure) alone. A driver that is not ours
    (the maker's KXIODRV.dll) gives its codes its own meanings: "-8 (the driver's own code)";
    a code the library also returns could then be either's."""
    row = next((row for row in vocabulary.facts()["result_codes"] if row["value"] == result),
               None)
    if row is None:
        return str(result)
    if not libraries.driver_is_ours():
        if not row["library"]:
            return f"{result} (the driver's own code)"
        return f"{result} (the driver's own code or the board library's: {row['text']})"
    return f"{result} ({row['text']})"


def _target_names(targets):
    names = {code: name for name, code in vocabulary.constants().items()
             if name.startswith("TARGET_")}
    return [names[t] for t in targets]

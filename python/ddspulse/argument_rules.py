"""What the board accepts for each argument of a Board call, decided by the program library's
check: the same C++ code that checks a program file (and that reuses the board library's own
checks) judges a one-entry program built from the call, and its message names what was given
and what is allowed. Nothing of the rules is written here; only the names of the call's
arguments are mapped to the file's keys.
"""

import math
import numbers
import operator

from . import programs, vocabulary
from .errors import InvalidArgument, WrongType

C_INT_RANGE = (-2**31, 2**31 - 1)

def whole(operation, argument, value):
    """`value` as an int for a C int argument: an integer (not a bool, not a float)."""
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise WrongType(operation, argument,
                        f"{argument}: given {value!r} ({type(value).__name__}): expected a whole "
                        "number (int)")
    return operator.index(value)


def switch(operation, argument, value):
    """An enable: True/False or the ints 1/0 (the board library judges other ints)."""
    if isinstance(value, bool):
        return int(value)
    return whole(operation, argument, value)


def real(operation, argument, value):
    """`value` as a finite float for a C double argument. A NaN or an infinity would load a
    word the caller did not ask for (words of NaN are 0), so they are refused here."""
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise WrongType(operation, argument,
                        f"{argument}: given {value!r} ({type(value).__name__}): expected a "
                        "number (float or int)")
    try:
        number = float(value)
    except OverflowError:
        number = math.inf
    if not math.isfinite(number):
        raise InvalidArgument(operation, argument,
                              f"{argument}: given {value!r}: expected a finite number")
    return number


def fits_c_int(value):
    return C_INT_RANGE[0] <= value <= C_INT_RANGE[1]


def _board(port_base, clock_mhz):
    return {"port_base": port_base, "clock_mhz": clock_mhz}


def _probe(document):
    document = dict(document, format=programs.FORMAT_NAME, version=programs.FORMAT_VERSION)
    return programs.check(document)


def _given_and_why(problem):
    """"given: why" of a problem's message, without its FILE:LINE: and place."""
    marker = f"{problem.where}: "
    start = problem.message.find(marker)
    return problem.message[start + len(marker):] if start >= 0 else problem.message


def _refusal(operation, result, names):
    """InvalidArgument for the first problem whose place is one of `names` (file place ->
    argument), or None when the check finds nothing to refuse there."""
    for problem in result.problems:
        for place, argument in names.items():
            if problem.where == place or problem.where.startswith(place + "."):
                return InvalidArgument(operation, argument,
                                       f"{argument}: {_given_and_why(problem)}")
    return None


def _raise_first(operation, result, names):
    refusal = _refusal(operation, result, names)
    if refusal is not None:
        raise refusal
    if not result.ok:
        messages = "; ".join(p.message for p in result.problems)
        raise InvalidArgument(operation, None, f"refused: {messages}")


def check_board(operation, port_base, clock_mhz):
    """Raises InvalidArgument unless the board accepts this port base and clock."""
    result = _probe({"board": _board(port_base, clock_mhz)})
    _raise_first(operation, result,
                 {"board.port_base": "port_base", "board.clock_mhz": "clock_mhz"})


def check_register(operation, board, bank, number, value, argument):
    """Raises InvalidArgument unless register `number` of `bank` (a program file's key) may hold
    `value`; returns the warnings (Problem) about it."""
    result = _probe({"board": _board(*board), bank: [0.0] * number + [value]})
    place = f"{bank}[{number}]"
    _raise_first(operation, result, {place: argument, bank: argument})
    return [w for w in result.warnings if w.where.startswith(place)]


def instruction_refusal(operation, board, arguments):
    """The InvalidArgument that names which of an instruction's arguments the board library
    refused (it said only -99), and what it allows."""
    fields = {key: arguments[argument] for argument, key in vocabulary.instruction_keys().items()}
    for channel in ("channel_a", "channel_b"):
        if fields[channel] in (0, 1):
            fields[channel] = bool(fields[channel])
    # Every register number a call can name exists in the probe program.
    bank = [0.0] * vocabulary.memory(vocabulary.TARGET_FREQUENCY).registers
    result = _probe({"board": _board(*board), "frequency_registers": bank,
                     "phase_bank_a": bank, "phase_bank_b": bank, "instructions": [fields]})
    names = {f"instructions[0].{key}": argument
             for argument, key in vocabulary.instruction_keys().items()}
    refusal = _refusal(operation, result, names)
    if refusal is not None:
        return refusal
    return InvalidArgument(operation, None,
                           "the board library refused the arguments (-99), and the program "
                           "check names none of them: " +
                           "; ".join(p.message for p in result.problems))

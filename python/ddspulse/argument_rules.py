"""What the board accepts for each argument of a Board call. The types are checked here; the
ranges are judged by the program library in one C call per Board call, by the same code that
checks a program file (and that reuses the board library's own checks), and its problems name
the C argument and say what was given and what is allowed.
"""

from __future__ import annotations

import ctypes
import json
import math
import numbers
import operator
from typing import Any, Dict, List, Tuple

from . import declarations, libraries
from .errors import InvalidArgument, OutOfMemory, WrongType

__all__ = ["INSTRUCTION_ARGUMENTS", "whole", "switch", "real", "fits_c_int", "check_board",
           "check_register", "instruction_refusal"]

C_INT_RANGE = (-2**31, 2**31 - 1)
# The widest whole number the library's checks take (a C long long).
WIDE_RANGE = (-2**63, 2**63 - 1)


def _arguments_of(name: str) -> Tuple[str, ...]:
    function = next(f for f in declarations.BOARD_FUNCTIONS if f.name == name)
    return tuple(argument for argument, _ in function.arguments)


# board_load_instruction's arguments in its order, as its declaration names them.
INSTRUCTION_ARGUMENTS = _arguments_of("board_load_instruction")


def whole(operation: str, argument: str, value: Any) -> int:
    """`value` as an int for a C int argument: an integer (not a bool, not a float)."""
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise WrongType(operation, argument,
                        f"{argument}: given {value!r} ({type(value).__name__}): expected a whole "
                        "number (int)")
    return operator.index(value)


def switch(operation: str, argument: str, value: Any) -> int:
    """An enable: True/False or the ints 1/0 (the library judges other ints)."""
    if isinstance(value, bool):
        return int(value)
    return whole(operation, argument, value)


def real(operation: str, argument: str, value: Any) -> float:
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


def fits_c_int(value: int) -> bool:
    return C_INT_RANGE[0] <= value <= C_INT_RANGE[1]


def _wide(value: int) -> int:
    """`value` held to what a C long long holds: one beyond it is out of every range as much
    as the nearest end is."""
    return min(max(value, WIDE_RANGE[0]), WIDE_RANGE[1])


def _report(name: str, *arguments: Any) -> Dict[str, Any]:
    library = libraries.program()
    pointer = getattr(library, name)(*arguments)
    if not pointer:
        raise OutOfMemory(f"{name}: the program library ran out of memory")
    try:
        return json.loads(ctypes.string_at(pointer).decode("utf-8"))
    finally:
        library.ddspulse_program_free(pointer)


def _message(problem: Dict[str, Any], given: Dict[str, Any]) -> str:
    """The problem's "where: given: why", with the value as the caller gave it when it was
    wider than the library's check takes."""
    where = problem["where"]
    value = given.get(where)
    shown = str(value) if isinstance(value, int) and value != _wide(value) else problem["given"]
    return (f"{where}: " if where else "") + f"{shown}: {problem['why']}"


def _raise_first(operation: str, report: Dict[str, Any], given: Dict[str, Any]) -> None:
    if report["problems"]:
        first = report["problems"][0]
        raise InvalidArgument(operation, first["where"] or None, _message(first, given))


def check_board(operation: str, port_base: int, clock_mhz: float) -> List[str]:
    """Raises InvalidArgument unless the board library can drive a board at this port base
    with this clock; returns the warnings about them (a clock that looks like Hz)."""
    report = _report("ddspulse_program_check_board_call", _wide(port_base), clock_mhz)
    _raise_first(operation, report, {"port_base": port_base})
    return [_message(w, {}) for w in report["warnings"]]


def check_register(operation: str, clock_mhz: float, target: int, index: int,
                   value: float) -> List[str]:
    """Raises InvalidArgument unless word `index` of the load of `target` may be `value`;
    returns the warnings about it, each as "argument: given: why"."""
    report = _report("ddspulse_program_check_register_call", clock_mhz, target, index, value)
    _raise_first(operation, report, {})
    return [_message(w, {}) for w in report["warnings"]]


def instruction_refusal(operation: str, clock_mhz: float,
                        arguments: Dict[str, Any]) -> InvalidArgument:
    """The InvalidArgument that names which of an instruction's arguments the board library
    refused (it said only -99), and what it allows."""
    values = [arguments[name] for name in INSTRUCTION_ARGUMENTS]
    report = _report("ddspulse_program_check_instruction_call", clock_mhz,
                     *[_wide(v) for v in values[:-1]], values[-1])
    problems = report["problems"]
    if not problems:
        return InvalidArgument(operation, None,
                               "the board library refused the arguments (-99), and its check "
                               "names none of them")
    return InvalidArgument(operation, problems[0]["where"] or None,
                           _message(problems[0], arguments))

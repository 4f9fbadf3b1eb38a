"""The board's facts as the board library holds them: its constants (REG_*, TARGET_*,
BOARD_ERR_INVALID_ARGUMENT), memories, instruction fields and result codes, read once from
ddspulse_vocabulary_json at their first use, so that importing the package needs no library.

    from ddspulse import vocabulary
    vocabulary.Target.FREQUENCY                  # 1, an IntEnum
    vocabulary.ResultCode(-8).text               # the meaning, from ddspulse_result_text
    vocabulary.memory(vocabulary.Target.PHASE_A).key   # "phase_bank_a"
"""

import enum
import json
import threading
from typing import Dict, List, NamedTuple

from . import libraries
from .errors import InvalidArgument

# Made from the library's facts at their first use (__getattr__ below).
_FROM_THE_LIBRARY = ("Target", "ResultCode")

__all__ = ["Memory", "InstructionField", "facts", "constants", "default_port_base", "memories",
           "memory", "instruction_fields", "instruction_keys", "result_text",
           *_FROM_THE_LIBRARY]

_lock = threading.Lock()
_facts = None
_enums = {}


class Memory(NamedTuple):
    target: int
    key: str  # the program file's
    label: str  # as messages name it: "the frequency registers"
    entry: str  # one word of it: "frequency register"
    value_key: str  # a register's value in the program file; "" for instructions
    word_bytes: int
    registers: int  # 0 for the instruction memory


class InstructionField(NamedTuple):
    argument: str  # board_load_instruction's
    key: str  # the program file's
    word: str  # "control", "opcode" or "length"
    low_bit: int
    bits: int
    low: int  # the accepted range: of the operand as stored, of the length as its count
    high: int


def facts() -> dict:
    """The whole vocabulary, as the library's JSON text gives it."""
    global _facts
    with _lock:
        if _facts is None:
            text = libraries.board().ddspulse_vocabulary_json()
            _facts = json.loads(text.decode("utf-8"))
        return _facts


def constants() -> Dict[str, int]:
    return dict(facts()["constants"])


def default_port_base() -> int:
    return facts()["default_port_base"]


def memories() -> List[Memory]:
    """The four memories in target order."""
    return [Memory(**row) for row in facts()["memories"]]


def memory(target: int) -> Memory:
    """The memory of a TARGET_* code; InvalidArgument for a number that is none of them."""
    if not isinstance(target, bool) and isinstance(target, int):
        for found in memories():
            if found.target == target:
                return found
    codes = ", ".join(f"{m.target} ({m.key})" for m in memories())
    raise InvalidArgument("memory", "target",
                          f"target: given {target!r}: not one of the board's memories: {codes}")


def instruction_fields() -> List[InstructionField]:
    """In board_load_instruction's argument order."""
    return [InstructionField(**row) for row in facts()["instruction_fields"]]


def instruction_keys() -> Dict[str, str]:
    """Each board_load_instruction argument's key in a program file: freq_reg ->
    frequency_register, ..."""
    return {field.argument: field.key for field in instruction_fields()}


def result_text(code: int) -> str:
    """What a result of the drivers or the library means (ddspulse_result_text)."""
    return libraries.board().ddspulse_result_text(code).decode("utf-8")


class _Result(enum.IntEnum):
    @property
    def text(self) -> str:
        return result_text(int(self))


def _make_enum(name):
    if name == "Target":
        prefix = "TARGET_"
        members = [(n[len(prefix):], v) for n, v in constants().items() if n.startswith(prefix)]
        return enum.IntEnum("Target", members, module=__name__)
    members = [(row["symbol"], row["value"]) for row in facts()["result_codes"]]
    return _Result("ResultCode", members, module=__name__)


def __getattr__(name):
    """Target and ResultCode, made at their first use; and the constants by name."""
    if name in _FROM_THE_LIBRARY:
        with _lock:
            made = _enums.get(name)
        if made is None:
            made = _make_enum(name)
            with _lock:
                made = _enums.setdefault(name, made)
        return made
    if name.isupper():
        found = constants()
        if name in found:
            return found[name]
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")

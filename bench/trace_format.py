"""The board simulator's trace lines and the board's registers, as the board library's
vocabulary gives them, for the scripts that write traces. The library is the one that
DDSPULSE_LIBRARY names, or else the default build's."""
import os
import sys

_ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(_ROOT, "python"))
os.environ.setdefault("DDSPULSE_LIBRARY",
                      os.path.join(_ROOT, "build", "default", "board", "libddspulse.so.1"))

from ddspulse import vocabulary  # noqa: E402

_facts = vocabulary.facts()
_trace = _facts["trace"]
_constants = _facts["constants"]

PORT_BASE = _facts["default_port_base"]
RESET, RUN, WORD_BYTES, TARGET, LOAD_ADDRESS, DATA, LOAD_END = (
    _constants["REG_" + name] for name in
    ("RESET", "RUN", "WORD_BYTES", "TARGET", "LOAD_ADDRESS", "DATA", "LOAD_END"))
STATUS = _constants["REG_STATUS"]
INSTRUCTIONS, FREQUENCY, PHASE_A, PHASE_B = (
    _constants["TARGET_" + name] for name in ("INSTRUCTIONS", "FREQUENCY", "PHASE_A", "PHASE_B"))
WORD_BYTES_OF = {m.target: m.word_bytes for m in vocabulary.memories()}

_ARROW = _trace["result_arrow"]
_PORT = "0x%%0%dx" % _trace["port_digits"]
_VALUE = "0x%%0%dx" % _trace["value_digits"]


def opened(result=0):
    return "%s%s%d\n" % (_trace["open"], _ARROW, result)


def closed(result=0):
    return "%s%s%d\n" % (_trace["close"], _ARROW, result)


def write(port, value, result=0):
    sign = "-" if value < 0 else ""
    return "%s %s %s%s%s%d\n" % (_trace["write"], _PORT % port, sign, _VALUE % abs(value), _ARROW,
                                 result)


def read(port, result=0):
    return "%s %s%s%d\n" % (_trace["read"], _PORT % port, _ARROW, result)


_FIELDS = {field.argument: field for field in vocabulary.instruction_fields()}


def put(argument, value):
    """`value` in the instruction word's field of board_load_instruction's `argument`."""
    field = _FIELDS[argument]
    return (int(value) & ((1 << field.bits) - 1)) << field.low_bit

"""Whole programs: built in Python or read from a file, checked, dry-run and loaded by the
program library's C functions (the same code as ddspulse-load). Nothing is checked or computed
here: a program is turned into the file format's JSON text and handed over.

A program is any of:
- a Program (the dataclasses below, with the file format's fields),
- a dict with the file format's keys ("board", "frequency_registers", "instructions", ...),
- a ProgramFile, the text of a program file as read_program() reads it.
"""

import ctypes
import dataclasses
import gc
import json
import os
from dataclasses import dataclass, field
from typing import Any, Dict, List, Optional, Tuple, Union

from . import libraries, vocabulary
from .errors import InvalidArgument, OutOfMemory, WrongType, program_file_error

__all__ = ["Register", "Instruction", "Tolerances", "Program", "ProgramFile", "Problem",
           "CheckResult", "AnyProgram", "read_program", "check", "dry_run", "FORMAT_NAME",
           "FORMAT_VERSION"]

FORMAT_NAME = "ddspulse-program"
FORMAT_VERSION = 1

NumberOrName = Union[int, str]


@dataclass
class Register:
    """A register with a name, which instructions may use in place of its number. `value` is
    in MHz in the frequency registers and in degrees in the phase banks."""
    value: float
    name: Optional[str] = None


@dataclass(kw_only=True)
class Instruction:
    frequency_register: NumberOrName
    phase_a_register: NumberOrName
    phase_b_register: NumberOrName
    channel_a: bool
    channel_b: bool
    opcode: NumberOrName
    length_ns: float
    flags: Union[int, List[NumberOrName]] = 0
    operand: NumberOrName = 0  # a name is another instruction's label: its number
    label: Optional[str] = None


@dataclass(kw_only=True)
class Tolerances:
    frequency_hz: Optional[float] = None
    phase_degrees: Optional[float] = None
    length_ns: Optional[float] = None


class _Checkable:
    """What every form of a program offers: the whole check, the dry run, and its diagram in a
    notebook."""

    def check(self) -> "CheckResult":
        return check(self)

    def dry_run(self) -> Dict[str, Any]:
        return dry_run(self)

    def svg(self, first: Optional[int] = None, last: Optional[int] = None,
            axis: Optional[str] = None) -> str:
        """The timing diagram of what loading the program puts in the instruction memory, drawn
        from its dry run, with the names it gives beside the numbers: instructions `first` to
        `last` (None: from 0, at most 1000 of them) on the time axis `axis` ("auto", "linear"
        or "per-instruction"; None: "auto"). Raises ProgramError when the check finds errors."""
        from . import diagrams
        return diagrams.program_svg(self, first, last, axis)

    def vcd(self, bits: bool = False) -> str:
        """The waveform (VCD text) of what loading the program puts in the instruction memory,
        as ddspulse-load --check --vcd writes it: the channels and flags as wires, the selected
        registers and the instruction number as vectors (each as its bits with bits=True, for
        PulseView and sigrok-cli on libsigrok 0.5), the frequency and phases as reals, in
        program order. Raises ProgramError when the check finds errors."""
        from . import waveforms
        return waveforms.program_vcd(self, bits)

    def _repr_svg_(self) -> str:
        return self.svg()


@dataclass(kw_only=True)
class Program(_Checkable):
    """A whole program. A bank or instruction list left as None is not loaded; an empty list
    is loaded empty."""
    clock_mhz: float
    port_base: NumberOrName = field(default_factory=lambda: vocabulary.default_port_base())
    frequency_registers: Optional[List[Union[float, Register]]] = None
    phase_bank_a: Optional[List[Union[float, Register]]] = None
    phase_bank_b: Optional[List[Union[float, Register]]] = None
    instructions: Optional[List[Instruction]] = None
    flag_names: Dict[str, int] = field(default_factory=dict)
    opcode_names: Dict[str, int] = field(default_factory=dict)
    tolerances: Optional[Tolerances] = None

    def to_dict(self) -> Dict[str, Any]:
        """The program file's keys, as the JSON form of the file holds them."""
        document = {"format": FORMAT_NAME, "version": FORMAT_VERSION,
                    "board": {"port_base": self.port_base, "clock_mhz": self.clock_mhz}}
        if self.tolerances is not None:
            document["tolerances"] = _without_none(dataclasses.asdict(self.tolerances))
        for key in ("flag_names", "opcode_names"):
            if getattr(self, key):
                document[key] = dict(getattr(self, key))
        for memory in vocabulary.memories():
            bank = getattr(self, memory.key) if memory.registers else None
            if bank is not None:
                document[memory.key] = [_register(entry, memory.value_key) for entry in bank]
        if self.instructions is not None:
            document["instructions"] = [_instruction_fields(i, k)
                                        for k, i in enumerate(self.instructions)]
        return document

    def to_json(self) -> str:
        """The program as JSON text (NaN and infinities written as Python's json module does,
        which JSON readers refuse)."""
        return _json_text(self.to_dict())


def _without_none(fields):
    return {key: value for key, value in fields.items() if value is not None}


_INSTRUCTION_FIELDS = tuple(f.name for f in dataclasses.fields(Instruction))


def _instruction_fields(instruction, number):
    """An instruction's fields as the file's keys, its list of flags copied: what
    dataclasses.asdict gives, without its deep copy of every value (seconds at 10^5). A dict
    is taken as the file's keys already."""
    if isinstance(instruction, dict):
        return dict(instruction)
    if not isinstance(instruction, Instruction):
        raise WrongType("program", f"instructions[{number}]",
                        f"instructions[{number}]: given {type(instruction).__name__}: expected an "
                        "Instruction or a dict with the file's keys")
    fields = {}
    for key in _INSTRUCTION_FIELDS:
        value = getattr(instruction, key)
        if value is not None:
            fields[key] = list(value) if isinstance(value, (list, tuple)) else value
    return fields


def _register(entry, unit):
    if isinstance(entry, Register):
        return _without_none({unit: entry.value, "name": entry.name})
    return entry


def _json_text(document):
    # One key per line, for a person to read.
    return json.dumps(document, indent=2, allow_nan=True) + "\n"


def _program_text(document):
    """(text, format) of a program given as data: JSON, or TOML when it holds a NaN or an
    infinity, which JSON has no number for and TOML has: the check then refuses the value by
    its key, with what is allowed there. The JSON is compact (no line of it means anything to
    the user, whose problems are told by their place), which json writes at C speed."""
    try:
        try:
            return json.dumps(document, allow_nan=False, separators=(",", ":")), "json"
        except (TypeError, ValueError):
            # A NaN or infinity, or a value json cannot write: the TOML writer names its place.
            pass
        lines = [f"{_toml_key(key)} = {_toml_value(value, key, True)}"
                 for key, value in document.items()]
    except RecursionError:
        raise InvalidArgument("program", "program", "lists or dicts nested deeper than Python "
                              "can write, or one that holds itself") from None
    return "\n".join(lines) + "\n", "toml"


def _toml_string(text):
    escaped = "".join("\\" + c if c in '"\\' else
                      f"\\u{ord(c):04x}" if ord(c) < 0x20 or ord(c) == 0x7F else c
                      for c in text)
    return f'"{escaped}"'


def _toml_key(key):
    return _toml_string(str(key))


def _toml_value(value, where, top=False):
    """One value as TOML, inline; a top-level list has one item a line, so that a problem's
    line points at its item."""
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return int.__repr__(value)
    if isinstance(value, float):
        return float.__repr__(value)
    if isinstance(value, str):
        return _toml_string(value)
    if isinstance(value, dict):
        items = ", ".join(f"{_toml_key(k)} = {_toml_value(v, f'{where}.{k}')}"
                          for k, v in value.items())
        return "{" + items + "}"
    if isinstance(value, (list, tuple)):
        items = [_toml_value(v, f"{where}[{i}]") for i, v in enumerate(value)]
        if top and items:
            return "[\n" + "".join(f"  {item},\n" for item in items) + "]"
        return "[" + ", ".join(items) + "]"
    if value is None:
        raise InvalidArgument("program", where, f"{where}: given None: leave the key out, or "
                              "give a value")
    raise WrongType("program", where, f"{where}: given {value!r} ({type(value).__name__}): "
                    "expected a number, text, true or false, a list or a dict")


@dataclass
class ProgramFile(_Checkable):
    """The text of a program file (TOML or JSON), handed to the program library as it is: a str,
    or the file's bytes (UTF-8)."""
    text: str
    source_name: str = "program"
    format: Optional[str] = None  # "toml", "json", or None to tell by the first byte
    # The bytes the text was read from, handed to the library as they are while `text` is the
    # text decoded from them.
    _bytes: Optional[Tuple[str, bytes]] = field(default=None, init=False, repr=False,
                                                compare=False)

    def __post_init__(self) -> None:
        if isinstance(self.source_name, os.PathLike):
            self.source_name = os.fspath(self.source_name)
        if not isinstance(self.source_name, str):
            raise WrongType("ProgramFile", "source_name",
                            f"source_name: given {self.source_name!r} "
                            f"({type(self.source_name).__name__}): expected the file's name (str)")
        if self.format is not None and not isinstance(self.format, str):
            raise WrongType("ProgramFile", "format",
                            f"format: given {self.format!r} ({type(self.format).__name__}): "
                            'expected "toml", "json" or None')
        if isinstance(self.text, (bytes, bytearray, memoryview)):
            data = bytes(self.text)
            self.text = _utf8_text(data, self.source_name)
            self._bytes = (self.text, data)
        elif not isinstance(self.text, str):
            raise WrongType("ProgramFile", "text",
                            f"text: given {type(self.text).__name__}: expected the program "
                            "file's text (str) or its bytes (bytes)")

    def encoded(self) -> bytes:
        """The text as UTF-8: the bytes it was read from, unless `text` was changed since."""
        if self._bytes is not None and self._bytes[0] is self.text:
            return self._bytes[1]
        return self.text.encode("utf-8")


def _utf8_text(data: bytes, source_name: str) -> str:
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError as error:
        line = data.count(b"\n", 0, error.start) + 1
        raise InvalidArgument("ProgramFile", "text",
                              f"{source_name}:{line}: byte {error.start} (0x"
                              f"{data[error.start]:02x}) is not UTF-8 text ({error.reason}): a "
                              "program file is UTF-8") from None


def read_program(path: Union[str, "os.PathLike[str]"],
                 format: Optional[str] = None) -> ProgramFile:
    """The program file at `path`, to check, dry-run, load or draw."""
    try:
        with open(path, "rb") as file:
            data = file.read()
    except OSError as error:
        raise program_file_error(error, os.fspath(path)) from error
    return ProgramFile(data, os.fspath(path), format)


@dataclass
class Problem:
    """One problem or warning. For a program read from a file, `line` is its line there and
    `message` is "FILE:LINE: where: given: why, and what is allowed"; for a Program or dict
    built in Python, `line` is None and `message` begins at `where`, the value's place in it
    ("instructions[3].length_ns")."""
    line: Optional[int]
    where: str
    message: str


@dataclass
class CheckResult:
    ok: bool
    problems: List[Problem]
    warnings: List[Problem]

    def __bool__(self) -> bool:
        return self.ok


AnyProgram = Union[Program, Dict[str, Any], ProgramFile]

# A made text's source name: its messages then begin at the value's place, with no file or line.
MADE_TEXT = ""

# A Program's own fields for the file's keys that it holds elsewhere.
_PROGRAM_FIELDS = {"board.port_base": "port_base", "board.clock_mhz": "clock_mhz"}


def as_file(program: AnyProgram) -> ProgramFile:
    """Any form of program as the text the library reads: a ProgramFile as it is, a Program or
    dict as a text made from it, whose source name is MADE_TEXT."""
    if isinstance(program, ProgramFile):
        return program
    if isinstance(program, Program):
        document = program.to_dict()
    elif isinstance(program, dict):
        document = program
    else:
        raise WrongType("program", "program",
                        "program: a program is a Program, a dict with the program file's keys or "
                        f"a ProgramFile (read_program(path)); got {type(program).__name__}")
    text, format = _program_text(document)
    return ProgramFile(text, MADE_TEXT, format)


def as_text(program: AnyProgram) -> Tuple[str, Optional[str], str]:
    """(text, format, source name) of any form of program, as as_file() makes it."""
    given = as_file(program)
    return given.text, given.format, given.source_name


def _encoded(value: Optional[str]) -> Optional[bytes]:
    """The text as UTF-8; a file name's bytes that are not UTF-8 (os.fsdecode holds them as
    surrogates) go as they are, and the library's reports name them with U+FFFD."""
    return None if value is None else value.encode("utf-8", "surrogateescape")


def call(name: str, program: ProgramFile, *extra: Optional[str]) -> Dict[str, Any]:
    """The JSON report of the program library's function `name` for `program`, as a dict. The
    text goes with its length (the function's _n form), so that a NUL byte in it is refused."""
    library = libraries.program()
    encoded = program.encoded()
    pointer = getattr(library, name + "_n")(encoded, len(encoded), _encoded(program.format),
                                            _encoded(program.source_name),
                                            *[_encoded(e) for e in extra])
    if not pointer:
        raise OutOfMemory(f"{name}: the program library ran out of memory")
    try:
        return _parsed(ctypes.string_at(pointer))
    finally:
        library.ddspulse_program_free(pointer)


def _parsed(text: bytes) -> Dict[str, Any]:
    """json.loads(text) with the cyclic garbage collector held off: a receipt of 10^5
    instructions is 10^5 dicts, which it would otherwise walk again and again while they are
    made, and none of them can be garbage yet."""
    collecting = gc.isenabled()
    gc.disable()
    try:
        return json.loads(text)
    finally:
        if collecting:
            gc.enable()


def problems_of(report: Dict[str, Any], key: str,
                program: Optional[AnyProgram] = None) -> List[Problem]:
    """The report's problems (`key` "problems" or "warnings"); for a Program, each placed by
    the Program's own field, and for any program built in Python, without a line."""
    made = program is not None and not isinstance(program, ProgramFile)
    places = _PROGRAM_FIELDS if isinstance(program, Program) else {}
    found = []
    for p in report.get(key, []):
        where, message = p.get("where", ""), p["message"]
        field_name = places.get(where)
        if field_name is not None and message.startswith(where):
            where, message = field_name, field_name + message[len(where):]
        found.append(Problem(None if made else p.get("line"), where, message))
    return found


def check(program: AnyProgram) -> CheckResult:
    """Every problem and warning of the program, as ddspulse-load gives them."""
    report = call("ddspulse_program_check", as_file(program))
    return CheckResult(bool(report["ok"]), problems_of(report, "problems", program),
                       problems_of(report, "warnings", program))


def dry_run(program: AnyProgram) -> Dict[str, Any]:
    """What the board would hold after loading the program, without opening the driver: the
    report of `ddspulse-load --check --format json`, as a dict (the check's keys, and "board":
    each register's word and realised value, each instruction's fields, count, realised
    duration and start, the total time and the number of writes)."""
    return call("ddspulse_program_dry_run", as_file(program))

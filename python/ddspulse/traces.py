"""A simulator trace read back by the decoder library, in this process: the same decoder as
ddspulse-inspect's, never a second reader here."""

import json
import os
import warnings
from typing import Any, Dict, List, Optional, Tuple, Union

from . import _decoder
from .board import BoardWarning
from .errors import TraceError
from .programs import ProgramFile

__all__ = ["Trace", "read_trace"]

PathName = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
PortBase = Union[int, str]


def _board_options(clock_mhz: Optional[float],
                   port_base: Optional[PortBase]) -> List[Tuple[str, Optional[str]]]:
    return [("clock-mhz", None if clock_mhz is None else repr(float(clock_mhz))),
            ("port-base", None if port_base is None else
             port_base if isinstance(port_base, str) else f"0x{port_base:x}")]


def _decoded_and_told(operation: str, path: Union[str, bytes], form: str,
                      options: List[Tuple[str, Optional[str]]]) -> Tuple[str, List[str]]:
    status, output, messages = _decoder.decode_trace(operation, path, form, options)
    if status not in (_decoder.DECODED, _decoder.DECODED_WITH_WARNINGS):
        raise TraceError("\n".join(messages) or f"the decoder refused {path}")
    return output, messages


def _decoded(operation: str, path: Union[str, bytes], form: str,
             options: List[Tuple[str, Optional[str]]]) -> str:
    return _decoded_and_told(operation, path, form, options)[0]


class Trace:
    """What a trace left in the board, as ddspulse-inspect --format json reports it.

    `report` is the whole report (a dict); its keys are also attributes (`instructions`,
    `frequency_registers`, `commands`, `warnings`, ...)."""

    def __init__(self, path: PathName, report: Dict[str, Any], clock_mhz: Optional[float] = None,
                 port_base: Optional[PortBase] = None) -> None:
        self.path = _decoder.file_name("Trace", path)
        self.report = report
        self._options = _board_options(clock_mhz, port_base)

    def __getattr__(self, key: str) -> Any:
        try:
            return self.__dict__["report"][key]
        except KeyError:
            raise AttributeError(key) from None

    def program(self) -> ProgramFile:
        """The program file of what the trace left in the board (ddspulse-inspect --format
        program), to check, load or draw; needs the clock."""
        return ProgramFile(_decoded("Trace.program", self.path, "program", self._options),
                           f"{self.path} (as a program)")

    def svg(self, first: Optional[int] = None, last: Optional[int] = None,
            axis: Optional[str] = None) -> str:
        """The timing diagram of the instruction memory, as ddspulse-inspect --svg draws it:
        instructions `first` to `last` (None: from 0, at most 1000 of them) on the time axis
        `axis` ("auto", "linear" or "per-instruction"; None: "auto")."""
        options = _decoder.diagram_options("Trace.svg", first, last, axis)
        return _decoded("Trace.svg", self.path, "svg", self._options + options)

    def vcd(self, bits: bool = False) -> str:
        """The waveform (VCD text) of the instruction memory, as ddspulse-inspect --format vcd
        writes it (--format vcd-bits with bits=True); needs the clock."""
        from .waveforms import vcd_form
        form = vcd_form("Trace.vcd", bits)
        return _decoded("Trace.vcd", self.path, form, self._options)

    def _repr_svg_(self) -> str:
        return self.svg()


def read_trace(path: PathName, clock_mhz: Optional[float] = None,
               port_base: Optional[PortBase] = None) -> Trace:
    """The trace at `path` decoded: `clock_mhz` gives frequencies in MHz and lengths in ns
    (without it, fractions of the clock and cycles), `port_base` the board's first port
    (default 0x340). Raises TraceError when the file cannot be read or is not a trace, or for a
    clock no board has; warns (BoardWarning) of a clock that looks like Hz, as the tool does."""
    options = _board_options(clock_mhz, port_base)
    output, told = _decoded_and_told("read_trace", _decoder.file_name("read_trace", path), "json",
                                     options)
    for message in told:  # a clock that looks like Hz
        warnings.warn(f"read_trace: {message}", BoardWarning, stacklevel=2)
    report = json.loads(output)
    return Trace(path, report, clock_mhz, port_base)

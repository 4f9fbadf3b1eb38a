"""A simulator trace read back: decoded by ddspulse-inspect (the same decoder as on the command
line, through its JSON report), never by a second reader here."""

import os

from . import tools
from .errors import TraceError
from .programs import ProgramFile

# ddspulse-inspect's exit statuses
DECODED, DECODED_WITH_WARNINGS = 0, 1


def _options(clock_mhz, port_base):
    options = []
    if clock_mhz is not None:
        options += ["--clock-mhz", repr(float(clock_mhz))]
    if port_base is not None:
        options += ["--port-base", port_base if isinstance(port_base, str) else
                    f"0x{port_base:x}"]
    return options


def _inspect(path, options, cwd=None):
    process = tools.run(tools.INSPECT, [*options, "--", os.fspath(path)], cwd=cwd)
    if process.returncode not in (DECODED, DECODED_WITH_WARNINGS):
        raise TraceError(process.stderr.strip() or
                         f"ddspulse-inspect exited with {process.returncode}")
    return process.stdout


class Trace:
    """What a trace left in the board, as ddspulse-inspect --format json reports it.

    `report` is the whole report (a dict); its keys are also attributes (`instructions`,
    `frequency_registers`, `commands`, `warnings`, ...)."""

    def __init__(self, path, report, clock_mhz=None, port_base=None):
        self.path = os.fspath(path)
        self.report = report
        self._options = _options(clock_mhz, port_base)

    def __getattr__(self, key):
        try:
            return self.__dict__["report"][key]
        except KeyError:
            raise AttributeError(key) from None

    def program(self):
        """The program file of what the trace left in the board (ddspulse-inspect --format
        program), to check, load or draw."""
        text = _inspect(self.path, self._options + ["--format", "program"])
        return ProgramFile(text, f"{self.path} (as a program)")

    def svg(self):
        """The timing diagram of the instruction memory, as ddspulse-inspect --svg draws it."""
        from . import diagrams
        return diagrams.trace_svg(self.path, self._options)

    def _repr_svg_(self):
        return self.svg()


def read_trace(path, clock_mhz=None, port_base=None):
    """The trace at `path` decoded: `clock_mhz` gives frequencies in MHz and lengths in ns
    (without it, fractions of the clock and cycles), `port_base` the board's first port
    (default 0x340). Raises TraceError when the file cannot be read or is not a trace."""
    import json
    options = _options(clock_mhz, port_base)
    report = json.loads(_inspect(path, options + ["--format", "json"]))
    return Trace(path, report, clock_mhz, port_base)

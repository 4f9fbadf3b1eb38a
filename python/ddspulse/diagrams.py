"""Timing diagrams, drawn by ddspulse-inspect --svg (the one renderer): of a trace directly;
of a program by loading it into the simulator with a temporary trace, in a child process (so
that neither a Board open here nor the driver this process uses is touched), and drawing that
trace."""

import os
import subprocess
import sys
import tempfile

from . import programs, tools
from .errors import DdspulseError, ProgramError
from .traces import _inspect, _options

SIMULATOR_VARIABLE = "DDSPULSE_SIMULATOR_LIBRARY"


def trace_svg(path, options, cwd=None):
    with tempfile.TemporaryDirectory(prefix="ddspulse-") as folder:
        svg = os.path.join(folder, "diagram.svg")
        _inspect(path, [*options, "--format", "json", "--svg", svg], cwd=cwd)
        with open(svg, encoding="utf-8") as file:
            return file.read()


def _child_environment(trace, port_base):
    environment = {k: v for k, v in os.environ.items() if not k.startswith("KXIODRV_")}
    environment["KXIODRV_TRACE"] = trace
    environment["KXIODRV_PORT_BASE"] = f"0x{port_base:x}"
    if os.environ.get(SIMULATOR_VARIABLE):
        environment["DDSPULSE_DRIVER_LIBRARY"] = os.environ[SIMULATOR_VARIABLE]
    package_parent = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    environment["PYTHONPATH"] = os.pathsep.join(
        [package_parent] + [p for p in [os.environ.get("PYTHONPATH")] if p])
    return environment


def program_svg(program):
    """The diagram of what loading `program` puts in the instruction memory."""
    report = programs.dry_run(program)
    if not report["ok"]:
        raise ProgramError(programs.problems_of(report, "problems"),
                           programs.problems_of(report, "warnings"))
    board = report["board"]
    text, format, source_name = programs.as_text(program)
    with tempfile.TemporaryDirectory(prefix="ddspulse-") as folder:
        # The diagram's title names the trace: after the program, not the temporary folder.
        name = trace_name(source_name)
        trace = os.path.join(folder, name)
        child = subprocess.run(
            [sys.executable, "-m", "ddspulse._load_into_simulator", format or "", source_name],
            input=text, capture_output=True, text=True,
            env=_child_environment(trace, board["port_base"]))
        if child.returncode != 0:
            raise DdspulseError(f"drawing {source_name}: loading it into the simulator failed: "
                                f"{child.stderr.strip()}")
        return trace_svg(name, _options(board["clock_mhz"], board["port_base"]), cwd=folder)


def trace_name(source_name):
    """The name of the trace drawn for a program: its file's name and ".trace.txt"."""
    base = os.path.basename(source_name) or "program"
    return "".join(c if c.isalnum() or c in "._-" else "_" for c in base) + ".trace.txt"

"""In a notebook a program shows itself as the diagram ddspulse-inspect draws of the trace it
loads into the simulator, in a child process that leaves this process's board alone."""

import os
import subprocess

import pytest

import ddspulse
from conftest import GOLDEN_TRACE, SOURCE_DIR, writes

INSPECT = os.environ["DDSPULSE_INSPECT"]
EXAMPLE = SOURCE_DIR / "examples" / "demo.toml"


def drawn_by_the_tool(trace, name, tmp_path):
    """The tool's diagram of `trace`, copied to a file called `name`."""
    (tmp_path / name).write_bytes(trace.read_bytes())
    subprocess.run([INSPECT, "--clock-mhz", "100.0", "--port-base", "0x340", "--svg", "d.svg",
                    name], check=True, capture_output=True, cwd=tmp_path)
    return (tmp_path / "d.svg").read_text()


def test_a_program_draws_as_the_tool_draws_the_trace_it_loads(tmp_path):
    program = ddspulse.read_program(EXAMPLE)
    assert program._repr_svg_() == drawn_by_the_tool(GOLDEN_TRACE, "demo.toml.trace.txt",
                                                      tmp_path)


def test_drawing_leaves_an_open_board_and_its_trace_alone(board, trace, tmp_path):
    board.begin_load(ddspulse.TARGET_FREQUENCY)
    before = trace.read_text()
    svg = ddspulse.read_program(EXAMPLE)._repr_svg_()
    assert "<svg" in svg
    assert trace.read_text() == before
    board.load_frequency(6.25)  # the board is still open here, with its state
    assert len(writes(trace)) == 8


def test_a_program_that_fails_its_check_is_not_drawn():
    bad = ddspulse.Program(clock_mhz=-1.0)
    with pytest.raises(ddspulse.ProgramError, match="board.clock_mhz"):
        bad._repr_svg_()


def test_drawing_needs_the_simulator(tmp_path, monkeypatch):
    monkeypatch.setenv("DDSPULSE_SIMULATOR_LIBRARY", "/nonexistent/libkxiodrv.so.1")
    with pytest.raises(ddspulse.DdspulseError, match="loading it into the simulator failed"):
        ddspulse.read_program(EXAMPLE)._repr_svg_()

"""A program draws its diagram with the decoder library, in this process, straight from its
check: the diagram ddspulse-inspect draws of the trace its load writes, titled after the
program, with the names it gives beside the numbers, and this process's board left alone."""

import os
import subprocess

import pytest

import ddspulse
from conftest import GOLDEN_TRACE, SOURCE_DIR, writes

INSPECT = os.environ["DDSPULSE_INSPECT"]
EXAMPLE = SOURCE_DIR / "examples" / "demo.toml"


def drawn_by_the_tool(trace, *arguments):
    return subprocess.run([INSPECT, "--clock-mhz", "100.0", *arguments, "--svg", "-",
                           str(trace)], check=True, capture_output=True, text=True).stdout


def numbers_only():
    """The golden trace's program file, which gives no names, under the trace's own name."""
    text = ddspulse.read_trace(GOLDEN_TRACE, clock_mhz=100.0).program().text
    return ddspulse.ProgramFile(text, str(GOLDEN_TRACE))


RANGES = [
    ("whole", {}, []),
    ("a range on a linear axis", {"first": 1, "last": 2, "axis": "linear"},
     ["--from", "1", "--to", "2", "--axis", "linear"]),
]


@pytest.mark.parametrize("case, options, arguments", RANGES, ids=[r[0] for r in RANGES])
def test_a_program_without_names_draws_as_the_tool_draws_the_trace_it_loads(
        case, options, arguments):
    assert numbers_only().svg(**options) == drawn_by_the_tool(GOLDEN_TRACE, *arguments)


def test_a_programs_diagram_is_titled_after_its_file_and_shows_its_names():
    svg = ddspulse.read_program(EXAMPLE).svg()
    assert f"Instruction memory of {EXAMPLE}: 3 instructions" in svg
    assert "program.trace.txt" not in svg
    assert "<title>instruction 0 (first), opcode 0, operand 0:" in svg
    assert "frequency register 0 (carrier): 6.25 MHz" in svg


def test_a_program_object_shows_its_flag_and_opcode_names():
    program = ddspulse.Program(
        clock_mhz=100.0, frequency_registers=[10.0], phase_bank_a=[0.0], phase_bank_b=[0.0],
        flag_names={"gate": 2}, opcode_names={"stop": 1},
        instructions=[ddspulse.Instruction(
            frequency_register=0, phase_a_register=0, phase_b_register=0, channel_a=True,
            channel_b=False, flags=["gate"], opcode="stop", length_ns=1000.0)])
    svg = program.svg()
    assert "Instruction memory of program:" in svg
    assert ">flag 2 (gate)</text>" in svg and "opcode 1 (stop)" in svg


def test_a_program_is_drawn_without_a_child_process(no_child_processes):
    assert "<svg" in ddspulse.read_program(EXAMPLE).svg(axis="per-instruction")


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


def test_the_diagrams_options_are_checked_before_the_program():
    with pytest.raises(ddspulse.InvalidArgument, match="axis: given 'log'"):
        ddspulse.Program(clock_mhz=-1.0).svg(axis="log")

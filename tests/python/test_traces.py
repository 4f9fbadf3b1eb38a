"""read_trace: a trace decoded by ddspulse-inspect (its JSON report, warnings included), errors
with the tool's own message, and the tool's own diagram."""

import os
import subprocess

import pytest

import ddspulse
from conftest import GOLDEN_TRACE

INSPECT = os.environ["DDSPULSE_INSPECT"]


def test_the_golden_trace_decodes_to_the_demos_board():
    trace = ddspulse.read_trace(GOLDEN_TRACE, clock_mhz=100.0)
    assert [r["mhz"] for r in trace.frequency_registers] == [6.25, 6.25]
    assert [r["degrees"] for r in trace.phase_bank_a] == [0, 90]
    assert [r["degrees"] for r in trace.phase_bank_b] == [0, 180]
    assert [(i["opcode"], i["operand_given"], i["duration_ns"]) for i in trace.instructions] == \
        [(0, 0, 1e9), (8, 0, 1e9), (6, 0, 1e9)]
    assert trace.warnings == []
    assert trace.total_ns == 3e9


def test_the_report_is_the_tools_json_and_options_reach_it():
    trace = ddspulse.read_trace(GOLDEN_TRACE, port_base=0x300)
    assert trace.clock_mhz is None and trace.port_base == 0x300
    assert trace.instructions == [] and trace.warnings  # every write is outside 0x300-0x307


def test_warnings_come_back_with_their_lines(tmp_path):
    path = tmp_path / "cut.txt"
    lines = GOLDEN_TRACE.read_text().splitlines()
    path.write_text("\n".join(lines[:8]) + "\n")  # the first frequency word, half sent
    trace = ddspulse.read_trace(path)
    assert any("word 0" in w["message"] for w in trace.warnings)


ERRORS = [
    ("a missing file", None, "cannot"),
    ("a line outside the format", "InitMorvix -> 0\nkx_outp 0x0340\n", "2:"),
]


@pytest.mark.parametrize("case, text, words", ERRORS, ids=[e[0] for e in ERRORS])
def test_what_the_tool_refuses_raises_trace_error(tmp_path, case, text, words):
    path = tmp_path / "trace.txt"
    if text is not None:
        path.write_text(text)
    with pytest.raises(ddspulse.TraceError) as error:
        ddspulse.read_trace(path)
    assert words in str(error.value) and "trace.txt" in str(error.value)


def test_the_diagram_is_the_tools_own(tmp_path):
    drawn = tmp_path / "tool.svg"
    subprocess.run([INSPECT, "--clock-mhz", "100.0", "--svg", str(drawn), str(GOLDEN_TRACE)],
                   check=True, capture_output=True)
    svg = ddspulse.read_trace(GOLDEN_TRACE, clock_mhz=100.0)._repr_svg_()
    assert svg == drawn.read_text()
    assert svg.startswith("<svg") or svg.startswith("<?xml")

"""read_trace: a trace decoded by the decoder library in this process (ddspulse-inspect's JSON
report, warnings included), errors with the tool's own message, and the tool's own diagram."""

import os
import subprocess

import pytest

import ddspulse
from conftest import GOLDEN_TRACE, SOURCE_DIR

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


@pytest.mark.parametrize("mhz", [0.0009, 0.001, 2000.0, 1e6, 1000001.0, 100e6])
def test_the_program_check_and_the_trace_reader_agree_on_what_a_clock_can_be(mhz):
    refusals = [p.message for p in ddspulse.check(ddspulse.Program(clock_mhz=mhz)).problems]
    try:
        ddspulse.read_trace(GOLDEN_TRACE, clock_mhz=mhz)
        read = ""
    except ddspulse.TraceError as error:
        read = str(error)
    assert bool(refusals) == bool(read), (refusals, read)
    looks_like_hz = mhz > 1e6
    assert all(("in Hz?" in text) == looks_like_hz for text in refusals + [read] if text)


def test_a_trace_read_at_a_clock_that_looks_like_hz_warns_as_the_tool_does():
    with pytest.warns(ddspulse.BoardWarning) as warned:
        trace = ddspulse.read_trace(GOLDEN_TRACE, clock_mhz=2000.0)
    assert [str(w.message) for w in warned] == [
        "read_trace: warning: --clock-mhz 2000.0: in Hz? --clock-mhz is in MHz: a board's clock "
        "above 1000 MHz is rare"]
    assert trace.clock_mhz == 2000.0


@pytest.mark.parametrize("case, text, words", ERRORS, ids=[e[0] for e in ERRORS])
def test_what_the_tool_refuses_raises_trace_error(tmp_path, case, text, words):
    path = tmp_path / "trace.txt"
    if text is not None:
        path.write_text(text)
    with pytest.raises(ddspulse.TraceError) as error:
        ddspulse.read_trace(path)
    assert words in str(error.value) and "trace.txt" in str(error.value)


# (case, the call on the golden trace's name with a NUL and more after it, its operation)
NUL_IN_THE_NAME = [
    ("read", lambda path: ddspulse.read_trace(path), "read_trace"),
    ("read from bytes", lambda path: ddspulse.read_trace(os.fsencode(path)), "read_trace"),
    ("drawn", lambda path: ddspulse.Trace(path, {}).svg(), "Trace.svg"),
    ("written back", lambda path: ddspulse.Trace(path, {}).program(), "Trace.program"),
]


@pytest.mark.parametrize("case, call, operation", NUL_IN_THE_NAME,
                         ids=[c[0] for c in NUL_IN_THE_NAME])
def test_a_nul_in_the_traces_name_is_refused_not_cut_there(case, call, operation):
    with pytest.raises(ddspulse.InvalidArgument) as error:
        call(str(GOLDEN_TRACE) + "\0.old")
    assert str(error.value).startswith(f"{operation}: path: given ")
    assert "NUL" in str(error.value) and error.value.argument == "path"


def test_a_trace_name_that_is_no_file_name_is_the_packages_own_error():
    with pytest.raises(ddspulse.WrongType) as error:
        ddspulse.read_trace(42)
    assert str(error.value).startswith("read_trace: path: given 42 (int): expected a file name")


def test_the_diagram_is_the_tools_own(tmp_path):
    drawn = tmp_path / "tool.svg"
    subprocess.run([INSPECT, "--clock-mhz", "100.0", "--svg", str(drawn), str(GOLDEN_TRACE)],
                   check=True, capture_output=True)
    svg = ddspulse.read_trace(GOLDEN_TRACE, clock_mhz=100.0)._repr_svg_()
    assert svg == drawn.read_text()
    assert svg.startswith("<svg") or svg.startswith("<?xml")


DIAGRAM_OPTIONS = [
    ("a range", {"first": 1, "last": 2}, ["--from", "1", "--to", "2"]),
    ("from an instruction on", {"first": 2}, ["--from", "2"]),
    ("a linear axis", {"axis": "linear"}, ["--axis", "linear"]),
    ("one width each", {"axis": "per-instruction", "last": 1},
     ["--axis", "per-instruction", "--to", "1"]),
]


@pytest.mark.parametrize("case, options, arguments", DIAGRAM_OPTIONS,
                         ids=[c[0] for c in DIAGRAM_OPTIONS])
def test_the_diagrams_options_draw_what_the_tools_draw(tmp_path, case, options, arguments):
    drawn = tmp_path / "tool.svg"
    subprocess.run([INSPECT, "--clock-mhz", "100.0", *arguments, "--svg", str(drawn),
                    str(GOLDEN_TRACE)], check=True, capture_output=True)
    assert ddspulse.read_trace(GOLDEN_TRACE, clock_mhz=100.0).svg(**options) == \
        drawn.read_text()


BAD_DIAGRAM_OPTIONS = [
    ("a negative first", {"first": -1}, ddspulse.InvalidArgument, "first: given -1"),
    ("a last before first", {"first": 3, "last": 2}, ddspulse.InvalidArgument, "before first"),
    ("a last as text", {"last": "2"}, ddspulse.WrongType, "last: given '2'"),
    ("a first as a bool", {"first": True}, ddspulse.WrongType, "first: given True"),
    ("an axis of another name", {"axis": "log"}, ddspulse.InvalidArgument, "axis: given 'log'"),
]


@pytest.mark.parametrize("case, options, error, words", BAD_DIAGRAM_OPTIONS,
                         ids=[c[0] for c in BAD_DIAGRAM_OPTIONS])
def test_diagram_options_outside_the_range_are_refused(case, options, error, words):
    trace = ddspulse.read_trace(GOLDEN_TRACE, clock_mhz=100.0)
    with pytest.raises(error, match=words):
        trace.svg(**options)


def test_a_trace_at_a_file_name_that_is_not_utf8_is_read_drawn_and_checked(tmp_path):
    path = os.fsdecode(os.fsencode(tmp_path) + b"/tr\xffce.txt")  # as os.listdir gives it
    with open(path, "wb") as copy:
        copy.write(GOLDEN_TRACE.read_bytes())
    trace = ddspulse.read_trace(path, clock_mhz=100.0)
    assert len(trace.instructions) == 3
    assert "tr\ufffdce.txt: 3 instructions" in trace.svg()
    program = trace.program()
    assert program.check().ok
    assert "tr\ufffdce.txt (as a program)" in program.svg()


def test_the_program_of_a_trace_is_the_tools_own():
    tool = subprocess.run([INSPECT, "--clock-mhz", "100.0", "--format", "program",
                           str(GOLDEN_TRACE)], check=True, capture_output=True, text=True)
    program = ddspulse.read_trace(GOLDEN_TRACE, clock_mhz=100.0).program()
    assert program.text == tool.stdout
    assert program.check().ok


def test_a_trace_is_read_drawn_and_written_back_without_a_child_process(no_child_processes):
    trace = ddspulse.read_trace(GOLDEN_TRACE, clock_mhz=100.0)
    assert len(trace.instructions) == 3
    assert "<svg" in trace.svg(first=1)
    assert trace.program().check().ok
    with pytest.raises(ddspulse.TraceError, match="cannot open"):
        ddspulse.read_trace(SOURCE_DIR / "no such trace.txt")


def test_an_interrupt_while_the_output_arrives_is_raised_and_the_next_read_works(monkeypatch):
    import ctypes as ctypes_module
    from ddspulse import _decoder
    real = ctypes_module.string_at

    def interrupted(*arguments):
        raise KeyboardInterrupt
    monkeypatch.setattr(_decoder.ctypes, "string_at", interrupted)
    with pytest.raises(KeyboardInterrupt):
        ddspulse.read_trace(GOLDEN_TRACE, clock_mhz=100.0)
    monkeypatch.setattr(_decoder.ctypes, "string_at", real)
    assert len(ddspulse.read_trace(GOLDEN_TRACE, clock_mhz=100.0).instructions) == 3

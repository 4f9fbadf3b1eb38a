"""The demonstration written in Python with Board: the golden trace byte for byte and the C
demo's status line; opening and closing as the driver's InitMorvix and CloseMorvix."""

import os
import subprocess

import pytest

import ddspulse
from conftest import DEMO_SCRIPT, GOLDEN_TRACE, run_script, writes


@pytest.mark.parametrize("status", ["0", "167", "-1"])
def test_the_python_demo_writes_the_golden_trace_and_the_c_demos_status_line(tmp_path, status):
    env = {"KXIODRV_STATUS": status}
    python = run_script(DEMO_SCRIPT, tmp_path / "python.txt", env)
    assert python.returncode == 0, python.stderr
    c_demo = subprocess.run([os.environ["DDSPULSE_DEMO"]], capture_output=True, text=True,
                            env=dict(os.environ, KXIODRV_TRACE=str(tmp_path / "c.txt"), **env))
    assert python.stdout == c_demo.stdout == f"status: {status}\n"
    assert python.stderr == ""
    assert (tmp_path / "python.txt").read_bytes() == (tmp_path / "c.txt").read_bytes()
    if status == "0":
        assert (tmp_path / "python.txt").read_bytes() == GOLDEN_TRACE.read_bytes()


def test_open_and_close_are_the_drivers_and_the_settings_are_set_on_open(trace):
    board = ddspulse.Board(clock_mhz=100.0, port_base=0x300)
    assert not board.is_open
    ddspulse.simulator.configure(trace=trace, port_base=0x300)
    with board:
        assert board.is_open
        board.halt()
    assert not board.is_open
    assert trace.read_text() == ("InitMorvix -> 0\nkx_outp 0x0300 0x00 -> 0\n"
                                 "CloseMorvix -> 0\n")


def test_a_second_board_is_refused_while_one_is_open(board):
    with pytest.raises(ddspulse.BoardNotOpen, match="another Board is open"):
        ddspulse.Board(clock_mhz=50.0).open()
    board.halt()


RESULTS = [
    ("open_result", -4, "open", "InitMorvix returned -4 (KXIODRV_PORT_BASE is not accepted)"),
    ("close_result", 3, "close", "CloseMorvix returned 3"),
]


@pytest.mark.parametrize("setting, result, operation, words", RESULTS)
def test_a_drivers_refusal_to_open_or_close_raises(tmp_path, setting, result, operation, words):
    ddspulse.simulator.configure(trace=tmp_path / "t.txt", **{setting: result})
    board = ddspulse.Board(clock_mhz=100.0)
    try:
        with pytest.raises(ddspulse.DriverError) as error:
            with board:
                pass
    finally:
        ddspulse.simulator.configure()
    assert (error.value.operation, error.value.result) == (operation, result)
    assert words in str(error.value)
    assert not board.is_open
    with ddspulse.Board(clock_mhz=100.0):  # nothing is left open
        pass


ORDER = [
    ("no load open", lambda b: b.load_frequency(6.25), "of no memory"),
    ("a phase into the frequency load",
     lambda b: (b.begin_load(ddspulse.TARGET_FREQUENCY), b.load_phase(90.0)),
     "of frequency_registers, not phase_bank_a or phase_bank_b"),
    ("an instruction after the load ended",
     lambda b: (b.begin_load(ddspulse.TARGET_INSTRUCTIONS), b.end_load(),
                b.load_instruction(length_ns=1e3)), "of no memory, not instructions"),
]


@pytest.mark.parametrize("case, calls, words", ORDER, ids=[o[0] for o in ORDER])
def test_a_word_for_a_memory_not_open_writes_nothing(board, trace, case, calls, words):
    with pytest.raises(ddspulse.LoadNotOpen, match=words):
        calls(board)
    assert not any(w.startswith("kx_outp 0x0346") for w in writes(trace))


def test_a_closed_board_refuses_before_the_driver(trace):
    board = ddspulse.Board(clock_mhz=100.0)
    with pytest.raises(ddspulse.BoardNotOpen, match="not open"):
        board.run()
    assert not trace.exists() or writes(trace) == []


def test_instruction_numbers_count_from_each_opening(board):
    board.begin_load(ddspulse.TARGET_INSTRUCTIONS)
    assert [board.load_instruction(length_ns=1e3) for _ in range(3)] == [0, 1, 2]
    board.begin_load(ddspulse.TARGET_INSTRUCTIONS)
    assert board.load_instruction(length_ns=1e3) == 0

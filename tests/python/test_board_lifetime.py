"""A Board's opening lasts as long as the Board: one dropped without close() is closed when it is
collected, or when the interpreter exits, and the driver is then free for the next Board; a
child made by fork opens a Board of its own; settings refuse other threads as calls do."""

import os
import textwrap

import pytest

import ddspulse
from conftest import run_python, writes

CLOSED = "InitMorvix -> 0\nkx_outp 0x0340 0x00 -> 0\nCloseMorvix -> 0\n"

# Each script opens a Board with the trace "first.txt", halts the board and lets go of the Board
# without closing it; some then open another with "second.txt".
LEFT_OPEN = [
    ("dropped, then another Board opened", """
        board = open_and_halt("first.txt")
        del board
        open_and_halt("second.txt").close()
     """),
    ("still referenced at exit", """
        board = open_and_halt("first.txt")
     """),
    ("dropped in a reference cycle and collected", """
        board = open_and_halt("first.txt")
        board.itself = board
        del board
        gc.collect()
        open_and_halt("second.txt").close()
     """),
    ("collected by another thread, then another Board opened by the opener", """
        board = open_and_halt("first.txt")
        board.itself = board
        del board
        collector = threading.Thread(target=gc.collect)
        collector.start()
        collector.join()
        open_and_halt("second.txt").close()
     """),
    ("collected by another thread, then the exit", """
        board = open_and_halt("first.txt")
        board.itself = board
        del board
        collector = threading.Thread(target=gc.collect)
        collector.start()
        collector.join()
     """),
]

PRELUDE = """
import gc, threading
import ddspulse

def open_and_halt(trace):
    ddspulse.simulator.configure(trace=trace)
    board = ddspulse.Board(clock_mhz=100.0).open()
    board.halt()
    return board
"""


@pytest.mark.parametrize("case, script", LEFT_OPEN, ids=[c[0] for c in LEFT_OPEN])
def test_a_board_left_open_is_closed_and_its_trace_whole(tmp_path, case, script):
    process = run_python(PRELUDE + textwrap.dedent(script), cwd=tmp_path)
    assert process.returncode == 0, process.stderr
    assert (tmp_path / "first.txt").read_text() == CLOSED
    if "second.txt" in script:
        assert (tmp_path / "second.txt").read_text() == CLOSED


def test_a_child_made_by_fork_opens_a_board_of_its_own(tmp_path, trace):
    board = ddspulse.Board(clock_mhz=100.0).open()
    try:
        child = os.fork()
        if child == 0:
            os._exit(_child_uses_a_board_of_its_own(board, tmp_path / "child.txt"))
        _, status = os.waitpid(child, 0)
        assert os.waitstatus_to_exitcode(status) == 0
        assert board.is_open
        board.halt()
    finally:
        board.close()
    assert (tmp_path / "child.txt").read_text() == CLOSED
    assert writes(trace) == ["kx_outp 0x0340 0x00 -> 0"]
    assert trace.read_text().endswith("CloseMorvix -> 0\n")


def _child_uses_a_board_of_its_own(inherited, trace):
    """In the child: the parent's Board is refused, a new one opens and is closed. Returns the
    exit status: 0 when all went as it should, else the number of the step that did not."""
    try:
        if inherited.is_open:
            return 2
        for call in (inherited.halt, lambda: setattr(inherited, "clock_mhz", 50.0)):
            try:
                call()
                return 3
            except ddspulse.WrongThread as error:
                if "made from it by fork" not in str(error):
                    return 4
        ddspulse.simulator.configure(trace=trace)
        with ddspulse.Board(clock_mhz=100.0) as own:
            own.halt()
        return 0
    except BaseException:
        return 5

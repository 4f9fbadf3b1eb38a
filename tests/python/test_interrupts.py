"""SIGINT and SIGTERM in the middle of Board.load of 2x10^5 instructions, in a child interpreter
that sends itself the signal: the load stops between words, the board is halted (the trace ends
on the halt, with no end of load), the receipt says where it stopped, and the signal then has
its usual effect: KeyboardInterrupt, the process ended by SIGTERM, or the program's own
handler."""

import json
import os
import signal
import subprocess
import sys
from pathlib import Path

import pytest

INSTRUCTIONS = int(os.environ.get("DDSPULSE_INTERRUPTED_INSTRUCTIONS", 200_000))
CHILD = Path(__file__).with_name("load_and_interrupt.py")
HALT = "kx_outp 0x0340 0x00 -> 0"
END_OF_LOAD = "kx_outp 0x0347"
BOUND_S = 0.2
# From the signal to KeyboardInterrupt once words are written: the library writes the receipt of
# every instruction and Python reads it.
KEYBOARD_INTERRUPT_BOUND_S = 10.0

# (case, form, moment, signal, handler, exit status, what is raised, words of standard error)
CASES = [
    ("SIGINT while the words are written", "file", "writing", "SIGINT", "python", 0,
     "KeyboardInterrupt", None),
    ("SIGTERM while the words are written", "dict", "writing", "SIGTERM", "python",
     -signal.SIGTERM, None, "ddspulse: load: interrupted by SIGTERM before instructions["),
    ("SIGTERM under the program's own handler", "dict", "writing", "SIGTERM", "exit 3", 3,
     None, None),
    ("SIGINT while the library reads and checks a program given as data", "dict",
     "ddspulse load signals", "SIGINT", "python", 0, "KeyboardInterrupt", None),
    ("SIGINT while the library reads and checks a program file", "file",
     "ddspulse load signals", "SIGINT", "python", 0, "KeyboardInterrupt", None),
    ("SIGTERM while the library reads and checks a program", "dict", "ddspulse load signals",
     "SIGTERM", "python", -signal.SIGTERM, None,
     "ddspulse: load: interrupted by SIGTERM while the program was read and checked"),
    ("SIGINT ignored by the program", "dict", "writing", "SIGINT", "ignore", 0, None, None),
    ("SIGINT while a thread that is not the main one writes", "dict from a thread", "writing",
     "SIGINT", "python", 0, "KeyboardInterrupt", None),
]


def run_child(folder, form, moment, signal_name, handler):
    return subprocess.run([sys.executable, str(CHILD), str(INSTRUCTIONS), form, moment,
                           signal_name, handler], capture_output=True, text=True, cwd=folder,
                          timeout=240)


def trace_lines(folder):
    # The simulator writes each line as it happens: a process ended by a signal leaves them all.
    return (folder / "trace.txt").read_text().rstrip("\0").splitlines()


@pytest.mark.parametrize("case, form, moment, signal_name, handler, status, raised, stderr",
                         CASES, ids=[c[0] for c in CASES])
def test_an_interrupted_load_halts_the_board_and_then_the_signal_acts(
        tmp_path, case, form, moment, signal_name, handler, status, raised, stderr):
    child = run_child(tmp_path, form, moment, signal_name, handler)
    assert child.returncode == status, child.stderr
    events = [json.loads(line) for line in child.stdout.splitlines()]
    if stderr is not None:
        assert stderr in child.stderr
    writes = [line for line in trace_lines(tmp_path) if line.startswith("kx_outp")]
    ended_by_the_signal = status == -signal.SIGTERM
    if handler == "ignore":
        assert events == [{"raised": None}]
        assert writes[-1].startswith(END_OF_LOAD)
        return
    if moment != "writing":
        # Stopped while the library read and checked the program: nothing written, nothing to
        # halt, and the exception at once.
        assert writes == []
        if raised is not None:
            assert events == [dict(events[0], raised=raised, interrupted=dict(
                signal=getattr(signal, signal_name), after_write=0, memory=None, entry=None,
                operation="check"))]
            assert events[0]["message"].endswith("nothing was written, and the board was not "
                                                 "halted")
            # At once: within the bound, or on a machine too busy for it, well before a whole
            # check of the program would have ended.
            assert events[0]["after"] < max(BOUND_S, events[0]["whole_check"] / 2), events[0]
        return
    assert trace_lines(tmp_path)[-1] == (HALT if ended_by_the_signal else "CloseMorvix -> 0")
    assert writes[-1] == HALT and not any(w.startswith(END_OF_LOAD) for w in writes)
    assert writes[-2].startswith("kx_outp 0x0346"), writes[-2:]  # a word's data byte
    assert events[0]["halted_after"] < BOUND_S
    if raised is not None:
        outcome = events[-1]
        assert outcome["raised"] == raised
        stop = outcome["interrupted"]
        assert stop["signal"] == getattr(signal, signal_name)
        assert stop["after_write"] == len(writes) - 1
        assert f"interrupted by {signal_name} before instructions[" in outcome["message"]
        assert outcome["message"].endswith("the board was halted")
        assert outcome["after"] < KEYBOARD_INTERRUPT_BOUND_S


def test_a_signal_while_a_program_with_a_problem_is_read_leaves_the_next_load_whole(tmp_path):
    child = run_child(tmp_path, "dict with a problem", "ddspulse load signals", "SIGINT",
                      "python")
    assert child.returncode == 0, child.stderr
    interrupted, then = [json.loads(line) for line in child.stdout.splitlines()]
    assert interrupted["raised"] == "KeyboardInterrupt"
    assert interrupted["interrupted"]["operation"] == "check"
    assert then["then"]["ok"] and then["then"]["interrupted"] is None
    writes = [line for line in trace_lines(tmp_path) if line.startswith("kx_outp")]
    assert len(writes) == then["then"]["writes"] == 71

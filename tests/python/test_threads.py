"""The port-I/O driver's one-thread rule, kept before a call reaches C: another thread's call
raises WrongThread and leaves no line in the trace; after the owner closes, any thread may
open; a child made by fork must open the driver itself."""

import os
import queue
import threading

import pytest

import ddspulse
from ddspulse import lowlevel
from conftest import writes


class Helper:
    """A thread named 'helper' that runs the calls handed to it, one at a time."""

    def __init__(self):
        self._calls = queue.Queue()
        self._outcomes = queue.Queue()
        self._thread = threading.Thread(target=self._serve, name="helper")
        self._thread.start()

    def _serve(self):
        while (function := self._calls.get()) is not None:
            try:
                self._outcomes.put(function())
            except Exception as error:  # handed back to the test
                self._outcomes.put(error)

    def __call__(self, function):
        """The result of `function` in the helper thread, or the exception it raised."""
        self._calls.put(function)
        return self._outcomes.get()

    def stop(self):
        self._calls.put(None)
        self._thread.join()


@pytest.fixture
def helper():
    thread = Helper()
    yield thread
    thread.stop()


CALLS = [
    ("board_begin_load", lambda: lowlevel.board_begin_load(lowlevel.TARGET_FREQUENCY)),
    ("board_load_frequency", lambda: lowlevel.board_load_frequency(6.25)),
    ("kx_outp", lambda: lowlevel.kx_outp(0x340, 0)),
    ("board_read_status", lambda: lowlevel.board_read_status()),
    ("InitMorvix", lambda: lowlevel.InitMorvix()),
    ("CloseMorvix", lambda: lowlevel.CloseMorvix()),
]


@pytest.mark.parametrize("name, call", CALLS, ids=[c[0] for c in CALLS])
def test_another_threads_call_is_refused_before_c(trace, helper, name, call):
    assert lowlevel.InitMorvix() == 0
    try:
        error = helper(call)
        assert isinstance(error, ddspulse.WrongThread)
        assert str(error).startswith(f"{name}: the driver was opened by thread 'MainThread'")
        assert "(this is thread 'helper')" in str(error)
    finally:
        assert lowlevel.CloseMorvix() == 0
    assert trace.read_text() == "InitMorvix -> 0\nCloseMorvix -> 0\n"


def test_calls_that_do_not_reach_the_driver_are_free_from_any_thread(trace, helper):
    assert lowlevel.InitMorvix() == 0
    try:
        assert helper(lambda: lowlevel.board_set_clock_mhz(100.0)) is None
        assert helper(lambda: lowlevel.board_library_version()) == 10000
    finally:
        lowlevel.CloseMorvix()


def test_after_the_owner_closes_another_thread_may_open(trace, helper):
    assert lowlevel.InitMorvix() == 0
    assert lowlevel.CloseMorvix() == 0
    assert helper(lowlevel.InitMorvix) == 0
    error = None
    try:
        lowlevel.board_halt()
    except ddspulse.WrongThread as refused:
        error = refused
    assert error is not None and "opened by thread 'helper'" in str(error)
    assert helper(lowlevel.CloseMorvix) == 0
    # Each opening starts the trace afresh: the helper's opening and closing, and no write.
    assert trace.read_text() == "InitMorvix -> 0\nCloseMorvix -> 0\n"


def test_a_child_made_by_fork_opens_the_driver_itself(tmp_path, trace):
    assert lowlevel.InitMorvix() == 0
    child = os.fork()
    if child == 0:
        status = 1
        try:
            lowlevel.board_halt()
        except ddspulse.WrongThread as error:
            ddspulse.simulator.configure(trace=tmp_path / "child.txt")
            if "made from it by fork" in str(error) and lowlevel.InitMorvix() == 0:
                status = 0 if lowlevel.board_halt() == 0 and lowlevel.CloseMorvix() == 0 else 1
        os._exit(status)
    _, status = os.waitpid(child, 0)
    lowlevel.CloseMorvix()
    assert os.waitstatus_to_exitcode(status) == 0
    assert writes(tmp_path / "child.txt") == ["kx_outp 0x0340 0x00 -> 0"]
    assert writes(trace) == []


def test_a_setting_changed_from_another_thread_is_refused(board, trace, helper):
    error = helper(lambda: setattr(board, "clock_mhz", 50.0))
    assert isinstance(error, ddspulse.WrongThread)
    assert str(error).startswith("clock_mhz: the driver was opened by thread 'MainThread'")
    assert board.clock_mhz == 100.0
    board.begin_load(ddspulse.TARGET_FREQUENCY)
    board.load_frequency(6.25)  # 0x10000000 at 100 MHz, 0x20000000 at 50
    assert writes(trace)[-4:] == [f"kx_outp 0x0346 0x{b:02x} -> 0" for b in (0x10, 0, 0, 0)]

"""The one-thread rule of the port-I/O driver, enforced before a call reaches C.

The kernel grants the board's ports to the thread that opened the driver alone; an `out`
instruction from any other thread would kill the process. So the thread (and process) whose
InitMorvix succeeded is recorded, and every other thread's driver call is refused with
WrongThread. A child made by fork has not opened the driver itself: it may open it anew, and
nothing else, until it does.
"""

import os
import threading

from .errors import WrongThread

_lock = threading.Lock()
_owner = None  # (process id, threading.Thread) of the thread whose InitMorvix succeeded


if hasattr(os, "register_at_fork"):
    def _new_lock():
        # Another thread may have held it at the fork: it would never be released here.
        global _lock
        _lock = threading.Lock()

    os.register_at_fork(after_in_child=_new_lock)


def _current():
    return os.getpid(), threading.current_thread()


def _describe(owner):
    pid, thread = owner
    return f"thread {thread.name!r} of process {pid}"


def check(operation, opening=False):
    """Raises WrongThread when the driver is open and this thread did not open it. An opening
    is allowed in a child made by fork (its inherited opening is not its own)."""
    with _lock:
        owner = _owner
    if owner is None or owner == _current():
        return
    if owner[0] != os.getpid():
        if opening:
            return
        raise WrongThread(
            f"{operation}: the driver was opened by {_describe(owner)}; this process was made "
            "from it by fork and must open the driver itself (InitMorvix, or Board.open())")
    raise WrongThread(
        f"{operation}: the driver was opened by {_describe(owner)}; only that thread may call "
        f"it (this is thread {threading.current_thread().name!r}). Make every board call from "
        "the thread that opened it, or close it there first")


def opened():
    global _owner
    with _lock:
        _owner = _current()


def closed():
    global _owner
    with _lock:
        _owner = None


def is_open_here():
    """True when this thread of this process opened the driver and has not closed it."""
    with _lock:
        return _owner == _current()

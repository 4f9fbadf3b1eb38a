"""The board simulator's settings, for the next Board.open().

The simulator (the driver library libkxiodrv.so.1 that the build makes) reads its settings
from the environment at each InitMorvix. configure() writes them into this process's
environment, so that a notebook can run one experiment after another, each with a fresh trace
and its own injected faults, without restarting:

    ddspulse.simulator.configure(trace="run1.txt")
    with ddspulse.Board(clock_mhz=100.0) as board: ...
    ddspulse.simulator.configure(trace="run2.txt", fail_at=12, fail_value=5)
    with ddspulse.Board(clock_mhz=100.0) as board: ...   # DriverError at the 12th write

Every setting left out is removed, so nothing of one experiment carries into the next. The
simulator judges the values itself: one it does not accept is reported on standard error and
makes InitMorvix fail (Board.open() raises DriverError).
"""

import os
from typing import Any, Dict

from .errors import WrongType

__all__ = ["VARIABLES", "configure", "settings"]

# Keyword -> the simulator's environment variable.
VARIABLES = {
    "trace": "KXIODRV_TRACE",  # path of the trace file, created afresh
    "fail_at": "KXIODRV_FAIL_AT",  # number (from 1) of the kx_outp call that fails
    "fail_value": "KXIODRV_FAIL_VALUE",  # the nonzero result it returns (default 1)
    "fail_sticky": "KXIODRV_FAIL_STICKY",  # True: every later write fails too
    "status": "KXIODRV_STATUS",  # what kx_inp returns
    "open_result": "KXIODRV_OPEN_RESULT",  # what InitMorvix returns
    "close_result": "KXIODRV_CLOSE_RESULT",  # what CloseMorvix returns
    "port_base": "KXIODRV_PORT_BASE",  # the board's first port, as the port-I/O driver reads it
    "lenient": "KXIODRV_LENIENT",  # True: accept what the real driver refuses
}


def _text(key: str, value: Any) -> str:
    if isinstance(value, bool):
        return "1" if value else "0"
    if key == "port_base" and isinstance(value, int):
        return f"0x{value:x}"
    return os.fspath(value) if key == "trace" else str(value)


def configure(**settings: Any) -> None:
    """Sets the simulator's settings for the next opening of the driver, and removes every
    setting not given. Keywords: the keys of VARIABLES; None is the same as leaving one out."""
    unknown = sorted(set(settings) - set(VARIABLES))
    if unknown:
        raise WrongType("configure", unknown[0], f"no simulator setting {', '.join(unknown)}; "
                        f"the settings are {', '.join(VARIABLES)}")
    for key, variable in VARIABLES.items():
        value = settings.get(key)
        if value is None:
            os.environ.pop(variable, None)
        else:
            os.environ[variable] = _text(key, value)


def settings() -> Dict[str, str]:
    """The simulator settings now in the environment, by keyword, as text."""
    return {key: os.environ[variable] for key, variable in VARIABLES.items()
            if variable in os.environ}

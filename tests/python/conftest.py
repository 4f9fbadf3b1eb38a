"""Fixtures of the Python package's tests: the build's files (named by ctest's environment),
the simulator's trace, and reading traces."""

import os
import subprocess
import sys
from pathlib import Path

import pytest

import ddspulse

SOURCE_DIR = Path(os.environ["DDSPULSE_SOURCE_DIR"])
GOLDEN_TRACE = SOURCE_DIR / "tests" / "golden" / "demo_trace.txt"

# No setting from the shell that runs the tests reaches the simulator.
for _variable in [v for v in os.environ if v.startswith("KXIODRV_")]:
    del os.environ[_variable]


@pytest.fixture
def trace(tmp_path):
    """The simulator's trace file for the next Board.open(); the settings are cleared after."""
    path = tmp_path / "trace.txt"
    ddspulse.simulator.configure(trace=path)
    yield path
    ddspulse.simulator.configure()


def writes(path):
    """The kx_outp lines of a trace."""
    return [line for line in Path(path).read_text().splitlines() if line.startswith("kx_outp")]


def environment(env=None, without=()):
    """This process's environment less the variables `without`, plus `env`."""
    kept = {k: v for k, v in os.environ.items() if k not in without}
    kept.update(env or {})
    return kept


def run_python(code, env=None, without=(), **options):
    """Runs `code` in a fresh interpreter (the one running the tests) with this environment,
    less the variables `without`, plus `env`; returns the finished process."""
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          env=environment(env, without), **options)


DEMO_SCRIPT = SOURCE_DIR / "python" / "examples" / "demo.py"


def run_script(path, trace, env=None, without=()):
    """Runs a Python script against the simulator, its trace at `trace`."""
    return subprocess.run([sys.executable, str(path)], capture_output=True, text=True,
                          env=environment({**(env or {}), "KXIODRV_TRACE": str(trace)}, without))


@pytest.fixture
def board(trace):
    """An open Board at 0x340 with a 100 MHz clock, writing to `trace`; closed after."""
    with ddspulse.Board(clock_mhz=100.0) as opened:
        yield opened


@pytest.fixture
def no_child_processes(monkeypatch):
    """Every way this process could start another program raises, and no tool of the project
    is on PATH or named by its variable."""
    def refused(*_arguments, **_options):
        raise AssertionError("a child process was started")
    for module, name in [(subprocess, "Popen"), (os, "posix_spawn"), (os, "posix_spawnp"),
                         (os, "fork"), (os, "system"), (os, "execv"), (os, "execve")]:
        if hasattr(module, name):
            monkeypatch.setattr(module, name, refused)
    monkeypatch.setenv("PATH", "")
    monkeypatch.delenv("DDSPULSE_INSPECT", raising=False)

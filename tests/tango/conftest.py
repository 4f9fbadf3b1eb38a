"""The server under test: ddspulse-tango started without a database on a free loopback port,
with the board simulator, and PyTango clients of it."""

import ctypes
import json
import os
import signal
import socket
import subprocess
import time
from pathlib import Path

import pytest
import tango

SERVER = os.environ["DDSPULSE_TANGO_SERVER"]
LOAD_TOOL = os.environ["DDSPULSE_LOAD"]
SOURCE_DIR = Path(os.environ["DDSPULSE_SOURCE_DIR"])
EXAMPLES = SOURCE_DIR / "examples"
GOLDEN_TRACE = SOURCE_DIR / "tests" / "golden" / "demo_trace.txt"
DEVICE = "lab/ddspulse/1"
# Generous: a server on a loaded two-core machine takes seconds to start.
STARTING = 60.0

for _variable in [v for v in os.environ if v.startswith("KXIODRV_")]:
    del os.environ[_variable]


def _ended_with_the_tests():
    """In the server's child: SIGKILL when the tests' process ends, even by a crash."""
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Server:
    """One ddspulse-tango process; start() again after kill() is a restart with the same files."""

    def __init__(self, folder, env=None):
        self.folder = Path(folder)
        self.trace = self.folder / "trace.txt"
        self.journal = self.folder / "board.journal"
        self.env = dict(os.environ, KXIODRV_TRACE=str(self.trace), **(env or {}))
        self.process = None
        self.port = None

    def start(self):
        self.port = free_port()
        self.log = open(self.folder / f"server-{self.port}.log", "w")
        self.process = subprocess.Popen(
            [SERVER, "test", "-nodb", "-dlist", DEVICE, "--port", str(self.port),
             "--property", f"JournalFile={self.journal}"],
            env=self.env, stdout=self.log, stderr=subprocess.STDOUT,
            preexec_fn=_ended_with_the_tests)
        deadline = time.monotonic() + STARTING
        while True:
            try:
                self.proxy().ping()
                return self
            except tango.DevFailed:
                if self.process.poll() is not None or time.monotonic() > deadline:
                    raise AssertionError(
                        f"the server did not start: {(self.folder / self.log.name).read_text()}")
                time.sleep(0.1)

    @property
    def name(self):
        return f"tango://127.0.0.1:{self.port}/{DEVICE}#dbase=no"

    def proxy(self, timeout_ms=120000):
        device = tango.DeviceProxy(self.name)
        device.set_timeout_millis(timeout_ms)
        return device

    def stop(self):
        """Ends the server as its service manager would: the driver is closed."""
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(timeout=STARTING)
        self.log.close()

    def kill(self):
        self.process.send_signal(signal.SIGKILL)
        self.process.wait(timeout=STARTING)
        self.log.close()


@pytest.fixture
def server(tmp_path):
    running = Server(tmp_path).start()
    yield running
    running.stop()


@pytest.fixture
def start_server(tmp_path):
    """Starts a server with extra environment variables (the simulator's fault settings)."""
    started = []

    def start(env=None, folder=None):
        one = Server(folder or tmp_path, env).start()
        started.append(one)
        return one

    yield start
    for one in started:
        one.stop()


def run_tool(*arguments, cwd, env=None):
    """ddspulse-load's run, its output as bytes."""
    return subprocess.run([LOAD_TOOL, *arguments], cwd=cwd, capture_output=True,
                          env=dict(os.environ, **(env or {})))


def sent(text):
    """A program as a client sends it: its bytes. PyTango passes a str as Latin-1 and gives a
    DevString back as Latin-1 text, so the bytes go and come back as they are."""
    return text if isinstance(text, bytes) else text.encode()


def received(reply):
    """The bytes of a DevString that the server sent."""
    return reply.encode("latin-1")


def long_program(instructions, frequency=6.25):
    """A program of `instructions` instructions on the demo's board, as JSON text."""
    one = {"frequency_register": 0, "phase_a_register": 0, "phase_b_register": 0,
           "channel_a": True, "channel_b": False, "flags": 1, "opcode": 0, "length_ns": 1000}
    return json.dumps({
        "format": "ddspulse-program", "version": 1,
        "board": {"port_base": 0x340, "clock_mhz": 100.0},
        "frequency_registers": [frequency], "phase_bank_a": [0.0], "phase_bank_b": [0.0],
        "instructions": [one] * instructions})


def calls(trace):
    """The driver calls of a trace, one a line."""
    return Path(trace).read_text().splitlines()

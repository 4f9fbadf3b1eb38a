"""ddspulse-tango with a Tango database: registered there, it reads its device's properties
from it, and clients reach it by the device's name alone."""

import hashlib
import os
import signal
import subprocess
import time
from pathlib import Path

import pytest
import tango

from conftest import (DEVICE, EXAMPLES, GOLDEN_TRACE, SERVER, STARTING, _ended_with_the_tests,
                      calls)
from tango_database import TangoDatabase, missing_programs

SERVER_NAME = "ddspulse-tango/dbtest"
DEMO = (EXAMPLES / "demo.toml").read_bytes()

_missing = missing_programs()
if _missing and os.environ.get("CI") == "true":
    raise RuntimeError("the Tango database test needs " + "; ".join(_missing))
pytestmark = pytest.mark.skipif(bool(_missing), reason="needs " + "; ".join(_missing))


@pytest.fixture(scope="module")
def database(tmp_path_factory):
    started = TangoDatabase(tmp_path_factory.mktemp("tango-db")).start()
    os.environ["TANGO_HOST"] = started.tango_host
    info = tango.DbDevInfo()
    info.server, info._class, info.name = SERVER_NAME, "DdsPulse", DEVICE
    started.database().add_device(info)
    yield started
    started.stop()


class RegisteredServer:
    """ddspulse-tango started by its instance's name alone: its device and properties come
    from the database."""

    def __init__(self, database, folder):
        self.database = database
        self.folder = Path(folder)
        self.trace = self.folder / "trace.txt"
        env = {k: v for k, v in os.environ.items() if not k.startswith("KXIODRV_")}
        self.env = dict(env, TANGO_HOST=database.tango_host, HOME=str(self.folder),
                        KXIODRV_TRACE=str(self.trace))
        self.process = None

    def start(self, properties):
        db = self.database.database()
        db.delete_device_property(DEVICE, ["PortBase", "ClockMHz", "Driver", "JournalFile"])
        db.put_device_property(DEVICE, properties)
        self.log = self.folder / "server.log"
        with open(self.log, "w") as output:
            self.process = subprocess.Popen(
                [SERVER, SERVER_NAME.split("/")[1]], env=self.env, stdout=output,
                stderr=subprocess.STDOUT, preexec_fn=_ended_with_the_tests)
        deadline = time.monotonic() + STARTING
        while True:
            try:
                tango.DeviceProxy(DEVICE).ping()
                return self
            except tango.DevFailed:
                if self.process.poll() is not None or time.monotonic() > deadline:
                    raise AssertionError(f"the server did not start: {self.log.read_text()}")
                time.sleep(0.1)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(timeout=STARTING)


@pytest.fixture
def registered(database, tmp_path):
    server = RegisteredServer(database, tmp_path)
    yield server
    server.stop()


def test_the_device_takes_its_properties_from_the_database(registered):
    registered.start({"PortBase": ["0x300"], "ClockMHz": ["80"], "Driver": ["simulator"]})
    device = tango.DeviceProxy(DEVICE)
    assert (device.PortBase, device.ClockMHz) == (0x300, 80.0)
    assert device.state() == tango.DevState.ON
    assert "the board simulator" in device.Driver


def test_a_driver_property_the_loaded_driver_is_not_is_a_fault(registered):
    registered.start({"Driver": ["board"]})
    device = tango.DeviceProxy(DEVICE)
    assert device.state() == tango.DevState.FAULT
    assert "asks for the board" in device.status()


def test_a_client_loads_the_demo_by_the_device_name(registered, tmp_path):
    journal = tmp_path / "named-in-the-database.journal"
    registered.start({"PortBase": ["0x340"], "ClockMHz": ["100"], "Driver": ["simulator"],
                      "JournalFile": [str(journal)]})
    client = subprocess.run(
        ["/usr/bin/python3", "-c",
         "import sys, tango\n"
         f"board = tango.DeviceProxy({DEVICE!r})\n"
         "board.set_timeout_millis(120000)\n"
         "board.Load(sys.stdin.buffer.read())\n"
         "print(board.state(), board.ProgramSha256)\n"],
        input=DEMO, capture_output=True,
        env=dict(os.environ, TANGO_HOST=registered.database.tango_host))
    assert client.returncode == 0, client.stderr.decode()
    assert client.stdout.decode().split() == ["STANDBY", hashlib.sha256(DEMO).hexdigest()]
    assert "holds" in journal.read_text()
    registered.stop()
    assert calls(registered.trace) == calls(GOLDEN_TRACE)

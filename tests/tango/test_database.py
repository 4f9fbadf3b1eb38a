"""ddspulse-tango with a Tango database: registered there, it reads its device's properties
from it, clients reach it by the device's name alone, and Tango's access control lets a
read-only client read and subscribe but not load."""

import hashlib
import json
import os
import pwd
import signal
import subprocess
import time
from pathlib import Path

import pytest
import tango

from conftest import (DEVICE, EXAMPLES, GOLDEN_TRACE, SERVER, STARTING, _ended_with_the_tests,
                      calls)
from tango_database import TangoDatabase, missing_access_control, missing_programs

SERVER_NAME = "ddspulse-tango/dbtest"
DEMO = (EXAMPLES / "demo.toml").read_bytes()


def skip_unless_installed(missing):
    """A skip that says which packages are missing, and under CI=true, where every package is
    installed, a failure."""
    if missing and os.environ.get("CI") == "true":
        raise RuntimeError("the Tango database test needs " + "; ".join(missing))
    return pytest.mark.skipif(bool(missing), reason="needs " + "; ".join(missing))


pytestmark = skip_unless_installed(missing_programs())
# A client with SUPER_TANGO set passes by Tango's access control.
os.environ.pop("SUPER_TANGO", None)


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


# Loads the program on its stdin, and says the state and program the board then holds.
LOADING_CLIENT = f"""
import json, sys, tango
board = tango.DeviceProxy({DEVICE!r})
board.set_timeout_millis(120000)
board.Load(sys.stdin.buffer.read())
print(json.dumps([str(board.state()), board.ProgramSha256]))
"""


def load_as_a_client(program, tango_host):
    """A PyTango client in a process of its own, naming the device alone, loads `program`."""
    client = subprocess.run(["/usr/bin/python3", "-c", LOADING_CLIENT], input=program,
                            capture_output=True, env=dict(os.environ, TANGO_HOST=tango_host),
                            timeout=STARTING)
    assert client.returncode == 0, client.stderr.decode()
    return json.loads(client.stdout)


def test_a_client_loads_the_demo_by_the_device_name(registered, tmp_path):
    journal = tmp_path / "named-in-the-database.journal"
    registered.start({"PortBase": ["0x340"], "ClockMHz": ["100"], "Driver": ["simulator"],
                      "JournalFile": [str(journal)]})
    loaded = load_as_a_client(DEMO, registered.database.tango_host)
    assert loaded == ["STANDBY", hashlib.sha256(DEMO).hexdigest()]
    assert "holds" in journal.read_text()
    registered.stop()
    assert calls(registered.trace) == calls(GOLDEN_TRACE)


# Reads and subscribes, tries every command that acts on the board, says what it saw, and
# once told (a line on its stdin) says which states its subscription brought.
READ_ONLY_CLIENT = f"""
import json, sys, time, tango
program = json.loads(sys.stdin.readline()).encode()
board = tango.DeviceProxy({DEVICE!r})
states = []
board.subscribe_event("State", tango.EventType.CHANGE_EVENT,
                      lambda event: event.err or states.append(str(event.attr_value.value)))
refused = {{}}
for command, argument in [("Check", program), ("Load", program), ("LoadWith", ["{{}}", program]),
                          ("Run", None), ("Halt", None), ("ReadStatus", None)]:
    try:
        board.command_inout(command, argument)
        refused[command] = None
    except tango.DevFailed as failed:
        refused[command] = failed.args[0].reason
print(json.dumps({{"state": str(board.state()), "sha": board.ProgramSha256,
                  "refused": refused}}), flush=True)
sys.stdin.readline()
deadline = time.monotonic() + 120
while "STANDBY" not in states and time.monotonic() < deadline:
    time.sleep(0.01)
print(json.dumps(states))
"""


def start_as_nobody(script, env):
    """A client process as the user nobody (Tango's client names its user by the process's
    uid): set to it as root, else in a user namespace of its own where this user is nobody."""
    prefix, preexec = [], _ended_with_the_tests
    if os.geteuid() == 0:
        def preexec():
            _ended_with_the_tests()
            os.setgid(65534)
            os.setuid(65534)
    else:
        prefix = ["unshare", "--user", "--map-user=65534", "--map-group=65534"]
    return subprocess.Popen(prefix + ["/usr/bin/python3", "-c", script], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, cwd="/",
                            preexec_fn=preexec)


@pytest.fixture
def access_control(database):
    """Tango's access control on, as the README sets it: every user may only read the board's
    device (nobody among them), this test's own user may write to it."""
    database.start_access_control()
    checker = tango.DeviceProxy(f"tango://{database.tango_host}/sys/access_control/1")
    me = pwd.getpwuid(os.geteuid()).pw_name
    checker.AddDeviceForUser(["*", DEVICE, "read"])
    checker.AddDeviceForUser([me, DEVICE, "write"])
    yield
    database.database().delete_property("CtrlSystem", ["Services"])


@skip_unless_installed(missing_access_control())
def test_a_read_only_client_reads_and_subscribes_but_may_not_load(registered, access_control,
                                                                   tmp_path):
    registered.start({"Driver": ["simulator"], "JournalFile": [str(tmp_path / "journal")]})
    reader = start_as_nobody(
        READ_ONLY_CLIENT, dict(os.environ, TANGO_HOST=registered.database.tango_host))
    try:
        reader.stdin.write(json.dumps(DEMO.decode()).encode() + b"\n")
        reader.stdin.flush()
        seen = reader.stdout.readline()
        assert seen, reader.stderr.read().decode()
        assert json.loads(seen) == {"state": "ON", "sha": "", "refused": {
            command: "API_ReadOnlyMode"
            for command in ["Check", "Load", "LoadWith", "Run", "Halt", "ReadStatus"]}}
        assert [line for line in calls(registered.trace) if line.startswith("kx_outp")] == []

        loaded = load_as_a_client(DEMO, registered.database.tango_host)
        assert loaded == ["STANDBY", hashlib.sha256(DEMO).hexdigest()]

        out, err = reader.communicate(b"\n", timeout=STARTING)
        assert reader.returncode == 0, err.decode()
        assert "STANDBY" in json.loads(out)
    finally:
        reader.kill()
        reader.wait()
    registered.stop()
    assert calls(registered.trace) == calls(GOLDEN_TRACE)

"""ddspulse-tango as a PyTango client in another process sees it: the same checks, receipts and
bus bytes as ddspulse-load, its state through loads, faults, events, kills and disconnects."""

import hashlib
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

import pytest
import tango

from conftest import (EXAMPLES, GOLDEN_TRACE, SERVER, Server, calls, free_port, long_program,
                      received, run_tool, sent)

DEMO = (EXAMPLES / "demo.toml").read_bytes()
BAD = DEMO.replace(b"clock_mhz = 100.0", b"clock_mhz = -5").replace(b"opcode = 8", b"opcode = 9")
# A name that is not ASCII goes through as UTF-8 and comes back in the messages.
NAMED = DEMO.replace(b'name = "carrier"', "name = \"tr\u00e4ger\"".encode()).replace(
    b'"carrier"', "\"tr\u00e4ger\"".encode()).replace(b"opcode = 8", b"opcode = 9")
# A long program (10^5 instructions; fewer in the sanitizer build, some ten times slower), and
# one long enough to be caught in the middle of its load.
LONG = int(os.environ.get("DDSPULSE_TANGO_LONG", "100000"))
MIDDLING = LONG // 2
# Bounds on waits that end as soon as what they wait for happens.
WAITING = 120.0


def until(condition, what):
    deadline = time.monotonic() + WAITING
    while not condition():
        assert time.monotonic() < deadline, f"still waiting for {what}"
        time.sleep(0.01)


def as_written_by_the_server(tool_receipt):
    """ddspulse-load's receipt less what only a tool that closes the driver after the load and
    reads a file has: its close_driver step and source_path."""
    text = re.sub(rb',\n    \{\n      "step": "close_driver",\n      "result": -?\d+\n    \}', b"",
                  tool_receipt)
    return re.sub(rb',\n  "source_path": "[^"\n]*"', b"", text)


@pytest.mark.parametrize("name", ["demo.toml", "demo.json", "bad.toml", "named.toml"])
def test_check_prints_what_ddspulse_load_prints(server, tmp_path, name):
    text = {"bad.toml": BAD, "named.toml": NAMED}.get(name) or (EXAMPLES / name).read_bytes()
    (tmp_path / name).write_bytes(text)
    (tmp_path / "program").write_bytes(text)
    device = server.proxy()
    named = run_tool("--check", "--format", "json", name, cwd=tmp_path)
    reply = device.CheckWith([json.dumps({"source": name}).encode(), text])
    assert named.stdout and received(reply) == named.stdout
    plain = run_tool("--check", "--format", "json", "program", cwd=tmp_path)
    assert received(device.Check(text)) == plain.stdout
    assert device.state() == tango.DevState.ON
    assert [line for line in calls(server.trace) if line.startswith("kx_outp")] == []


def test_load_writes_the_golden_trace_and_the_tools_receipt(server, tmp_path):
    device = server.proxy()
    receipt = device.LoadWith([json.dumps({"source": "demo.toml"}).encode(), DEMO])
    shutil.copy(EXAMPLES / "demo.toml", tmp_path / "demo.toml")
    tool = run_tool("--receipt", "tool.json", "demo.toml", cwd=tmp_path,
                    env={"KXIODRV_TRACE": str(tmp_path / "tool-trace.txt")})
    assert tool.returncode == 0, tool.stderr
    assert received(receipt) == as_written_by_the_server((tmp_path / "tool.json").read_bytes())
    sha = hashlib.sha256(DEMO).hexdigest()
    assert json.loads(receipt)["sha256"] == sha
    assert device.state() == tango.DevState.STANDBY
    assert device.ProgramSha256 == sha
    assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", device.LoadedAt)
    assert device.LastReceipt == receipt
    assert "the board simulator" in device.Driver
    assert (device.PortBase, device.ClockMHz) == (0x340, 100.0)
    server.stop()
    assert calls(server.trace) == GOLDEN_TRACE.read_text().splitlines()


@pytest.mark.parametrize("text", [
    BAD,
    NAMED,
    b"",
    b"[" * 100_000,
    b"{" + b'"a": ' * 50_000,
    b"format = \"ddspulse-program\"\nversion = 1\n" + b"x" * 1_000_000,
    b"\xff\xfe garbage \x7f",
], ids=["bad", "named", "empty", "deep-toml", "deep-json", "long-line", "garbage"])
def test_malformed_program_gets_the_checks_messages_and_nothing_is_written(server, tmp_path, text):
    device = server.proxy()
    receipt = json.loads(received(device.Load(text)))
    assert receipt["ok"] is False and receipt["problems"]
    (tmp_path / "program").write_bytes(text)
    tool = run_tool("program", cwd=tmp_path)
    assert tool.returncode == 2
    for problem in receipt["problems"][:5]:
        assert problem["message"].encode() in tool.stderr
    assert device.state() == tango.DevState.ON
    assert device.ProgramSha256 == ""
    assert [line for line in calls(server.trace) if line.startswith("kx_outp")] == []


def test_fault_at_a_write_leaves_the_board_halted_in_fault(start_server):
    server = start_server({"KXIODRV_FAIL_AT": "45", "KXIODRV_FAIL_VALUE": "7"})
    device = server.proxy()
    receipt = json.loads(device.Load(DEMO))
    assert receipt["ok"] is False
    assert receipt["failure"]["result"] == 7
    assert receipt["steps"][-2]["step"] == "halt" and receipt["steps"][-2]["result"] == 0
    assert device.state() == tango.DevState.FAULT
    assert "may hold part of a program" in device.status()
    assert device.ProgramSha256 == "" and device.LoadedAt == ""
    writes = [line for line in calls(server.trace) if line.startswith("kx_outp")]
    assert writes[44].endswith("-> 7")
    assert writes[-1] == "kx_outp 0x0340 0x00 -> 0"  # the halt: RESET 0
    with pytest.raises(tango.DevFailed):
        device.Run()


def test_twenty_clients_read_state_while_one_loads_a_long_program(server):
    program = long_program(LONG)
    loader = server.proxy()
    receipts, seen, errors = [], [], []
    loading = threading.Thread(target=lambda: receipts.append(loader.Load(program)))

    def read_state():
        device = server.proxy()
        try:
            until(lambda: device.state() == tango.DevState.MOVING or receipts, "a load")
            while not receipts:
                seen.append(device.state())
        except Exception as error:  # noqa: BLE001 - every failure of a reader is reported
            errors.append(error)

    readers = [threading.Thread(target=read_state) for _ in range(20)]
    for thread in readers:
        thread.start()
    loading.start()
    loading.join()
    for thread in readers:
        thread.join()
    assert errors == []
    assert tango.DevState.MOVING in seen
    assert set(seen) <= {tango.DevState.MOVING, tango.DevState.STANDBY}
    receipt = json.loads(receipts[0])
    assert receipt["ok"] is True and len(receipt["instructions"]) == LONG
    assert receipt["writes"] == receipt["planned_writes"]
    assert loader.state() == tango.DevState.STANDBY
    assert loader.ProgramSha256 == hashlib.sha256(sent(program)).hexdigest()


def test_a_second_clients_load_waits_for_the_first(server, tmp_path):
    first_program, second_program = long_program(20_000), DEMO
    first, second = server.proxy(), server.proxy()
    receipts = {}
    loading = threading.Thread(target=lambda: receipts.update(first=first.Load(first_program)))
    loading.start()
    until(lambda: second.state() == tango.DevState.MOVING, "the first load")
    receipts["second"] = second.Load(second_program)
    loading.join()
    for receipt in receipts.values():
        assert json.loads(receipt)["ok"] is True
    server.stop()
    expected = []
    for name, text in (("first.json", first_program), ("second.toml", second_program)):
        (tmp_path / name).write_bytes(sent(text))
        tool_trace = tmp_path / f"{name}.trace"
        assert run_tool(name, cwd=tmp_path, env={"KXIODRV_TRACE": str(tool_trace)}).returncode == 0
        expected += calls(tool_trace)[1:-1]  # without the tool's own InitMorvix and CloseMorvix
    assert calls(server.trace)[1:-1] == expected


class Values:
    """A subscriber's callback: every value of the attribute's change events, in order."""

    def __init__(self):
        self.values, self.errors = [], []

    def push_event(self, event):
        if event.err:
            self.errors.append(event.errors)
        else:
            self.values.append(event.attr_value.value)


def test_change_events_show_a_load_made_by_another_client(server):
    watcher = server.proxy()
    states, shas = Values(), Values()
    subscriptions = [watcher.subscribe_event(name, tango.EventType.CHANGE_EVENT, values)
                     for name, values in (("State", states), ("ProgramSha256", shas))]
    until(lambda: states.values and shas.values, "the first events")
    sha = json.loads(received(server.proxy().Load(DEMO)))["sha256"]
    until(lambda: states.values[-1] == tango.DevState.STANDBY and shas.values[-1] == sha,
          "the load's events")
    assert states.values[-2:] == [tango.DevState.MOVING, tango.DevState.STANDBY]
    server.proxy().Halt()
    until(lambda: states.values[-1] == tango.DevState.ON and shas.values[-1] == "",
          "the halt's events")
    assert states.errors == [] and shas.errors == []
    for subscription in subscriptions:
        watcher.unsubscribe_event(subscription)


def test_init_tells_subscribers_the_device_claims_nothing(server):
    watcher = server.proxy()
    states, shas = Values(), Values()
    subscriptions = [watcher.subscribe_event(name, tango.EventType.CHANGE_EVENT, values)
                     for name, values in (("State", states), ("ProgramSha256", shas))]
    device = server.proxy()
    sha = json.loads(received(device.Load(DEMO)))["sha256"]
    until(lambda: states.values[-1] == tango.DevState.STANDBY and shas.values[-1] == sha,
          "the load's events")
    device.Init()
    assert device.state() == tango.DevState.ON and device.ProgramSha256 == ""
    until(lambda: states.values[-1] == tango.DevState.ON and shas.values[-1] == "",
          "the events of Init")
    for subscription in subscriptions:
        watcher.unsubscribe_event(subscription)


def test_a_server_killed_mid_load_restarts_in_fault_claiming_nothing(server):
    device = server.proxy()
    device.command_inout_asynch("Load", long_program(MIDDLING))
    until(lambda: device.state() == tango.DevState.MOVING, "the load")
    server.kill()
    server.start()
    device = server.proxy()
    assert device.state() == tango.DevState.FAULT
    assert "may hold part of a program" in device.status()
    assert device.ProgramSha256 == "" and device.LoadedAt == ""
    assert json.loads(device.Load(DEMO))["ok"] is True
    assert device.state() == tango.DevState.STANDBY


def test_a_server_stopped_mid_load_ends_the_load_first(server):
    program = long_program(MIDDLING)
    device = server.proxy()
    planned = json.loads(received(device.Check(program)))["board"]["writes"]
    device.command_inout_asynch("Load", program)
    until(lambda: device.state() == tango.DevState.MOVING, "the load")
    server.stop()
    trace = calls(server.trace)
    assert sum(line.startswith("kx_outp") for line in trace) == planned
    assert trace[-2:] == ["kx_inp 0x0340 -> 0", "CloseMorvix -> 0"]
    server.start()
    assert server.proxy().state() == tango.DevState.ON  # a clean stop leaves nothing in doubt


CLIENT = """
import sys, tango
device = tango.DeviceProxy(sys.argv[1])
device.set_timeout_millis(600000)
device.Load(open(sys.argv[2], "rb").read())
"""


def test_a_client_that_goes_mid_load_does_not_stop_the_load(server, tmp_path):
    program = long_program(MIDDLING)
    (tmp_path / "long.json").write_text(program)
    client = subprocess.Popen([sys.executable, "-c", CLIENT, server.name, tmp_path / "long.json"])
    device = server.proxy()
    until(lambda: device.state() == tango.DevState.MOVING, "the client's load")
    client.send_signal(signal.SIGKILL)
    client.wait()
    assert device.state() == tango.DevState.MOVING  # the client went in the middle of its load
    until(lambda: device.state() != tango.DevState.MOVING, "the load's end")
    assert device.state() == tango.DevState.STANDBY
    assert device.ProgramSha256 == hashlib.sha256(sent(program)).hexdigest()
    receipt = json.loads(device.LastReceipt)
    assert receipt["ok"] is True and receipt["writes"] == receipt["planned_writes"]


def test_without_a_place_for_the_journal_the_device_does_not_start(tmp_path):
    env = {k: v for k, v in os.environ.items()
           if k not in ("HOME", "XDG_STATE_HOME", "STATE_DIRECTORY")}
    port = free_port()
    process = subprocess.Popen([SERVER, "test", "-nodb", "-dlist", "lab/ddspulse/1", "--port",
                                str(port)], env=env, cwd=tmp_path, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        device = tango.DeviceProxy(f"tango://127.0.0.1:{port}/lab/ddspulse/1#dbase=no")
        until(lambda: _pinged(device), "the server")
        assert device.state() == tango.DevState.FAULT
        assert "give the property JournalFile" in device.status()
        with pytest.raises(tango.DevFailed):
            device.Load(DEMO)
    finally:
        process.terminate()
        process.wait()


def _pinged(device):
    try:
        device.ping()
        return True
    except tango.DevFailed:
        return False


def test_an_end_point_from_the_environment_is_refused(tmp_path):
    server = Server(tmp_path, {"ORBendPoint": "giop:tcp::0"})
    server.port = free_port()
    started = subprocess.run([SERVER, "test", "-nodb", "-dlist", "lab/ddspulse/1", "--port",
                              str(server.port)], env=server.env, capture_output=True, text=True)
    assert started.returncode == 2
    assert "ORBendPoint=giop:tcp::0 would make the server listen there too" in started.stderr


def test_run_and_halt(server):
    device = server.proxy()
    with pytest.raises(tango.DevFailed, match="Load one first"):
        device.Run()
    device.Load(DEMO)
    device.Run()
    assert device.state() == tango.DevState.RUNNING
    assert device.ReadStatus() == 0
    device.Halt()
    assert device.state() == tango.DevState.ON and device.ProgramSha256 == ""
    server.stop()
    assert calls(server.trace)[-3:] == ["kx_inp 0x0340 -> 0", "kx_outp 0x0340 0x00 -> 0",
                                        "CloseMorvix -> 0"]

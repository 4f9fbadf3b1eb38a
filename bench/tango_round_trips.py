#!/usr/bin/python3
"""ddspulse-tango's figures on loopback, with the board simulator (no trace): the round trip of
ReadStatus and of Load(examples/demo.toml), p50 and p99 over CALLS calls each, and a Load of
INSTRUCTIONS instructions through the server against ddspulse-load --receipt on the same
program, as the ratio of their best wall times of RUNS runs taken in turns, in this one run.

    bench/tango_round_trips.py [BUILD-DIR] [CALLS] [INSTRUCTIONS]

BUILD-DIR (build/default) holds ddspulse-tango and ddspulse-load. Debian's /usr/bin/python3
runs it, as it has python3-tango. Exit status 3 when the ratio is above its goal (1.3), any
other but 0 when something fails."""

import json
import os
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import tango

GOAL = 1.3
ABOVE_GOAL = 3  # an exit status of its own: Python's own failures exit 1
ROOT = Path(__file__).resolve().parent.parent


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def round_trips(call, calls):
    times = []
    for _ in range(calls):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return percentile(times, 0.5), percentile(times, 0.99)


def long_program(instructions):
    one = {"frequency_register": 0, "phase_a_register": 0, "phase_b_register": 0,
           "channel_a": True, "channel_b": False, "flags": 1, "opcode": 0, "length_ns": 1000}
    return json.dumps({
        "format": "ddspulse-program", "version": 1,
        "board": {"port_base": 0x340, "clock_mhz": 100.0},
        "frequency_registers": [6.25], "phase_bank_a": [0.0], "phase_bank_b": [0.0],
        "instructions": [one] * instructions}).encode()


def start_server(server, work, env):
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    process = subprocess.Popen(
        [server, "bench", "-nodb", "-dlist", "lab/ddspulse/1", "--port", str(port),
         "--property", f"JournalFile={work / 'board.journal'}"],
        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    device = tango.DeviceProxy(f"tango://127.0.0.1:{port}/lab/ddspulse/1#dbase=no")
    device.set_timeout_millis(600000)
    deadline = time.monotonic() + 60
    while True:
        try:
            device.ping()
            return process, device
        except tango.DevFailed:
            if process.poll() is not None or time.monotonic() > deadline:
                raise
            time.sleep(0.1)


def main():
    build = Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build" / "default")
    calls = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    instructions = int(sys.argv[3]) if len(sys.argv) > 3 else 100_000
    runs = int(os.environ.get("RUNS", "3"))
    server, load = build / "tango" / "ddspulse-tango", build / "tools" / "load" / "ddspulse-load"
    env = {k: v for k, v in os.environ.items() if not k.startswith("KXIODRV_")}
    demo = (ROOT / "examples" / "demo.toml").read_bytes()
    with tempfile.TemporaryDirectory() as folder:
        work = Path(folder)
        program = work / "long.json"
        program.write_bytes(long_program(instructions))
        process, device = start_server(str(server), work, env)
        try:
            status = round_trips(device.ReadStatus, calls)
            demo_load = round_trips(lambda: device.Load(demo), calls)
            through_server, by_tool = [], []
            for _ in range(runs):
                start = time.perf_counter()
                receipt = device.Load(program.read_bytes())
                through_server.append(time.perf_counter() - start)
                start = time.perf_counter()
                subprocess.run([str(load), "--receipt", str(work / "receipt.json"), str(program)],
                               env=env, check=True, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
                by_tool.append(time.perf_counter() - start)
            assert json.loads(receipt)["ok"] is True
        finally:
            process.terminate()
            process.wait()
    ratio = min(through_server) / min(by_tool)
    print(f"ReadStatus round trip: p50 {status[0] * 1e3:.3f} ms, p99 {status[1] * 1e3:.3f} ms "
          f"({calls} calls)")
    print(f"Load(examples/demo.toml) round trip: p50 {demo_load[0] * 1e3:.3f} ms, "
          f"p99 {demo_load[1] * 1e3:.3f} ms ({calls} calls)")
    print(f"Load of {instructions} instructions: through the server {min(through_server):.2f} s, "
          f"ddspulse-load --receipt {min(by_tool):.2f} s: {ratio:.2f}x (goal {GOAL}x)")
    return 0 if ratio <= GOAL else ABOVE_GOAL


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (OSError, subprocess.CalledProcessError, tango.DevFailed, AssertionError) as error:
        print(f"tango_round_trips: {error}", file=sys.stderr)
        sys.exit(2)

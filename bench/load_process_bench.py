#!/usr/bin/env python3
"""ddspulse-load as a user runs it: the whole process, a load and a --check, on generated
programs in JSON and TOML, against the simulator without a trace.

Each child's CPU time (user and system) and peak memory come from its own resource usage
(os.wait4, and /usr/bin/time's count of the peak). Beside them: the bus time of the program's
writes (each ISA port write takes about 1 us; the count is --check's "Bus writes"), and Python
reading the same file with its own json.load or tomllib.load: the whole process, as for
ddspulse-load, and beside it the call alone, timed inside that process. Each figure is the best CPU time of a few runs taken in turns
and the highest peak. The goals are ratios at GOAL_SIZE instructions, measured in this run.

  bench/load_process_bench.py [--build DIR] [--sizes 1000,10000,100000] [--runs N]

DIR (build/default) holds ddspulse-load and the simulator beside it. Exit status 1 when a
figure is above its goal, 2 when a command fails or the goal's size was not measured.
"""

import argparse
import os
import sys
import tempfile

GOAL_SIZE = 100000
BUS_WRITE_S = 1e-6

# (figure, goal): every ratio judged at GOAL_SIZE instructions.
GOALS = {
    "JSON load CPU / bus time": 0.25,
    "JSON load CPU / Python json.load": 0.3,
    "JSON load peak memory / file": 2.0,
    "JSON --check CPU / load CPU": 1.2,
    "TOML load CPU / bus time": 1.5,
    "TOML load peak memory / file": 4.0,
    "TOML --check CPU / load CPU": 1.2,
}


def instruction_fields(k):
    """Fields that all change from one instruction to the next, every opcode among them."""
    opcode = k % 9
    operand = 1 + k % 1000 if opcode == 2 else 2 + k % 1000 if opcode == 7 else k % 1000
    return [("frequency_register", str(k % 16)), ("phase_a_register", str((k // 16) % 16)),
            ("phase_b_register", str((k // 3) % 16)),
            ("channel_a", "true" if k % 2 == 0 else "false"),
            ("channel_b", "true" if k % 3 != 0 else "false"), ("flags", str(k % 1024)),
            ("opcode", str(opcode)), ("operand", str(operand)),
            ("length_ns", repr(50.0 + 10.0 * (k % 5000)))]


def registers(scale):
    return "[" + ", ".join(repr(scale * k) for k in range(16)) + "]"


def write_json(path, count):
    with open(path, "w") as out:
        out.write('{\n  "format": "ddspulse-program",\n  "version": 1,\n'
                  '  "board": {"clock_mhz": 100.0},\n'
                  f'  "frequency_registers": {registers(1.5)},\n'
                  f'  "phase_bank_a": {registers(1.5)},\n'
                  f'  "phase_bank_b": {registers(2.5)},\n'
                  '  "instructions": [\n')
        lines = ("    {" + ", ".join(f'"{key}": {value}' for key, value in instruction_fields(k))
                 + "}" for k in range(count))
        out.write(",\n".join(lines))
        out.write("\n  ]\n}\n")


def write_toml(path, count):
    with open(path, "w") as out:
        out.write('format = "ddspulse-program"\nversion = 1\n'
                  f"frequency_registers = {registers(1.5)}\n"
                  f"phase_bank_a = {registers(1.5)}\nphase_bank_b = {registers(2.5)}\n"
                  "\n[board]\nclock_mhz = 100.0\n")
        for k in range(count):
            out.write("\n[[instructions]]\n")
            out.write("".join(f"{key} = {value}\n" for key, value in instruction_fields(k)))


# Python reading the file, as a user's script would; the CPU time of the call alone is printed.
PYTHON_READER = """
import sys, time
path, kind = sys.argv[1], sys.argv[2]
if kind == "json":
    import json as reader
else:
    import tomllib as reader
with open(path, "rb") as f:
    start = time.process_time()
    reader.load(f)
    print(time.process_time() - start)
"""


class Failed(Exception):
    pass


def run(command, env):
    """One child: (CPU seconds, peak RSS in bytes, standard output). The command runs under
    /usr/bin/time, whose own small process forks it: a child forked or spawned from this
    interpreter would start its peak at the interpreter's size. Its CPU time is from wait4,
    which counts the command, waited for by time, at a microsecond's resolution."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, \
            tempfile.NamedTemporaryFile("r") as peak:
        timed = ["/usr/bin/time", "-f", "%M", "-o", peak.name] + command
        pid = os.posix_spawn(timed[0], timed, env,
                             file_actions=[(os.POSIX_SPAWN_DUP2, out.fileno(), 1),
                                           (os.POSIX_SPAWN_DUP2, err.fileno(), 2)])
        _, status, usage = os.wait4(pid, 0)
        code = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        text = out.read().decode(errors="replace")
        if code != 0:
            raise Failed(f"{' '.join(command)} ended with {code}: "
                         f"{err.read().decode(errors='replace')[:400]}")
        # time's %M is in kilobytes.
        return usage.ru_utime + usage.ru_stime, int(peak.read().split()[-1]) * 1024, text


class Figures:
    """The best CPU time and highest peak of one command's runs."""

    def __init__(self):
        self.cpu = None
        self.peak = 0

    def add(self, cpu, peak):
        self.cpu = cpu if self.cpu is None else min(self.cpu, cpu)
        self.peak = max(self.peak, peak)


def bus_writes(check_output):
    for line in check_output.splitlines():
        if line.startswith("Bus writes: "):
            return int(line.split(": ")[1])
    raise Failed("--check printed no \"Bus writes\" line")


def measure(load, path, kind, runs, env):
    """Every figure of one file: ddspulse-load's load and --check, and Python's reader."""
    figures = {"load": Figures(), "check": Figures(), "python": Figures(), "call": Figures()}
    writes = None
    # In turns, so that a change in the machine's load falls on all of them.
    for _ in range(runs):
        cpu, peak, text = run([load, path], env)
        if not text.startswith("status: "):
            raise Failed(f"the load of {path} printed no status line: {text[:200]!r}")
        figures["load"].add(cpu, peak)
        cpu, peak, text = run([load, "--check", path], env)
        figures["check"].add(cpu, peak)
        writes = bus_writes(text)
        cpu, peak, text = run([sys.executable, "-c", PYTHON_READER, path, kind], env)
        figures["python"].add(cpu, peak)
        figures["call"].add(float(text), peak)
    return figures, writes


def ratio(a, b):
    # A floor below the clock's resolution counts as 1 ms.
    return a / max(b, 1e-3)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/default")
    parser.add_argument("--sizes", default="1000,10000,100000")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    sizes = [int(s) for s in args.sizes.split(",")]
    load = os.path.join(args.build, "tools", "load", "ddspulse-load")
    if not os.access(load, os.X_OK):
        print(f"load_process_bench: no {load} (build {args.build} first)")
        return 2
    env = {k: v for k, v in os.environ.items() if k != "KXIODRV_TRACE"}

    print(f"ddspulse-load's whole process, best CPU time and highest peak of {args.runs} runs; "
          "the simulator untraced")
    print(f"{'file':5} {'instr':>8} {'MB':>7} {'writes':>9} {'bus s':>7} {'load s':>7} "
          f"{'check s':>7} {'Python s':>8} {'call s':>6} {'load/bus':>8} {'chk/load':>8} {'load/Py':>7} "
          f"{'load MB':>7} {'chk MB':>7} {'Py MB':>7} {'load/file':>9}")
    measured = {}
    with tempfile.TemporaryDirectory() as work:
        for kind, write in (("json", write_json), ("toml", write_toml)):
            for size in sizes:
                path = os.path.join(work, f"program-{size}.{kind}")
                write(path, size)
                file_bytes = os.path.getsize(path)
                try:
                    figures, writes = measure(load, path, kind, args.runs, env)
                except Failed as failure:
                    print(f"load_process_bench: {failure}")
                    return 2
                finally:
                    os.remove(path)
                bus = writes * BUS_WRITE_S
                fl, fc, fp = figures["load"], figures["check"], figures["python"]
                print(f"{kind.upper():5} {size:8} {file_bytes / 1e6:7.1f} {writes:9} {bus:7.3f} "
                      f"{fl.cpu:7.3f} {fc.cpu:7.3f} {fp.cpu:8.3f} {figures['call'].cpu:6.3f} {ratio(fl.cpu, bus):8.3f} "
                      f"{ratio(fc.cpu, fl.cpu):8.2f} {ratio(fl.cpu, fp.cpu):7.2f} "
                      f"{fl.peak / 2**20:7.1f} {fc.peak / 2**20:7.1f} {fp.peak / 2**20:7.1f} "
                      f"{fl.peak / file_bytes:9.2f}", flush=True)
                if size == GOAL_SIZE:
                    name = kind.upper()
                    measured[f"{name} load CPU / bus time"] = ratio(fl.cpu, bus)
                    measured[f"{name} load CPU / Python {'json' if kind == 'json' else 'tomllib'}"
                             ".load"] = ratio(fl.cpu, fp.cpu)
                    measured[f"{name} load peak memory / file"] = fl.peak / file_bytes
                    measured[f"{name} --check CPU / load CPU"] = ratio(fc.cpu, fl.cpu)
    if GOAL_SIZE not in sizes:
        print(f"the goals are judged at {GOAL_SIZE} instructions, which this run left out")
        return 2
    print(f"at {GOAL_SIZE} instructions:")
    over = False
    for figure, value in measured.items():
        goal = GOALS.get(figure)
        if goal is None:
            print(f"  {figure:42} {value:6.3f}")
            continue
        within = value <= goal
        over = over or not within
        print(f"  {figure:42} {value:6.3f}  (goal {goal}: {'within' if within else 'ABOVE'})")
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main())

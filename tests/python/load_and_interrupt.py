"""A child for test_interrupts: loads a program of N instructions into the simulator (trace
"trace.txt" in the working folder) and sends itself a signal at a chosen moment.

    load_and_interrupt.py N FORM MOMENT SIGNAL HANDLER

FORM: "file" (a ProgramFile), "dict", "dict from a thread" (the Board opened and loaded in a
thread of its own), or "dict with a problem" (its last instruction's opcode is 9; after the
interrupt the demo program is loaded). MOMENT: "writing" (once the first 64 KB of the trace are
written), or the name of a thread of the package whose start marks it. HANDLER: "python" (the
interpreter's own), "exit 3" (a handler that ends the process with status 3) or "ignore".

Prints one JSON line per event: {"halted_after": s} when the trace shows the halt after the
signal, then {"raised": name, "after": s, "message": text, "interrupted": receipt's key,
"whole_check": s}, and after a program with a problem {"then": the demo load's receipt}.
"whole_check" is how long a check of the same program took, uninterrupted, just before (None
when MOMENT is "writing"): on a busy machine the signal's "after" is measured against it.
"""

import json
import os
import signal
import sys
import threading
import time

import ddspulse

TRACE = "trace.txt"
HALT = b"kx_outp 0x0340 0x00"
WRITING = 1 << 16


def program(instructions, form):
    one = ('{"frequency_register": 0, "phase_a_register": 0, "phase_b_register": 0, '
           '"channel_a": true, "channel_b": true, "opcode": 0, "length_ns": 1000.0}')
    last = one.replace('"opcode": 0', '"opcode": 9') if form == "dict with a problem" else one
    text = ('{"format": "ddspulse-program", "version": 1, "board": {"clock_mhz": 100.0},\n'
            '"frequency_registers": [1.0], "phase_bank_a": [0.0], "phase_bank_b": [0.0],\n'
            '"instructions": [\n' + ",\n".join([one] * (instructions - 1) + [last]) + "\n]}\n")
    return ddspulse.ProgramFile(text, "big.json") if form == "file" else json.loads(text)


def load(loaded, form, moment, number):
    fired = []
    whole_check = None
    if moment != "writing":
        started = time.monotonic()
        ddspulse.check(loaded)
        whole_check = time.monotonic() - started
    with ddspulse.Board(clock_mhz=100.0) as board:
        threading.Thread(target=send_at, args=(moment, number, fired), daemon=True).start()
        try:
            board.load(loaded)
            report(raised=None)
        except KeyboardInterrupt as error:
            receipt = getattr(error, "receipt", None)
            report(raised="KeyboardInterrupt", after=time.monotonic() - fired[0],
                   message=str(error), interrupted=receipt and receipt["interrupted"],
                   whole_check=whole_check)
        if form == "dict with a problem":
            demo = os.path.join(os.environ["DDSPULSE_SOURCE_DIR"], "examples", "demo.toml")
            report(then=board.load(ddspulse.read_program(demo)))


def report(**event):
    print(json.dumps(event), flush=True)


def reached(moment):
    if moment != "writing":
        return any(thread.name == moment for thread in threading.enumerate())
    try:
        with open(TRACE, "rb") as trace:
            start = trace.read(WRITING)
    except FileNotFoundError:
        return False
    return len(start) == WRITING and b"\0" not in start


def watch_for_the_halt(fired):
    """Reports when a halt appears in the trace after the first 64 KB (the simulator writes its
    lines into the file as they happen)."""
    offset = WRITING
    while True:
        with open(TRACE, "rb") as trace:
            trace.seek(offset)
            written = trace.read(1 << 20).split(b"\0", 1)[0]
        lines = written[:written.rfind(b"\n") + 1]
        if HALT in lines:
            report(halted_after=time.monotonic() - fired)
            return
        offset += len(lines)
        time.sleep(0.001)


def send_at(moment, number, fired):
    while not reached(moment):
        time.sleep(0.001)
    fired.append(time.monotonic())
    os.kill(os.getpid(), number)
    if moment == "writing":
        watch_for_the_halt(fired[0])


def main(instructions, form, moment, signal_name, handler):
    number = getattr(signal, signal_name)
    if handler == "exit 3":
        signal.signal(number, lambda *_: sys.exit(3))
    elif handler == "ignore":
        signal.signal(number, signal.SIG_IGN)
    loaded = program(instructions, form)
    ddspulse.simulator.configure(trace=TRACE)
    if form == "dict from a thread":
        loader = threading.Thread(target=load, args=(loaded, form, moment, number))
        loader.start()
        loader.join()
    else:
        load(loaded, form, moment, number)


if __name__ == "__main__":
    main(int(sys.argv[1]), *sys.argv[2:])

#!/usr/bin/env python3
"""Writes the seed corpora: call sequences a lab program makes, and the demo's trace.

board_calls_fuzzer reads its input through FuzzedDataProvider, which takes integers from the end
of the input, most significant byte first; this script writes each value the same way, in the
order in which board_calls_fuzzer.cpp draws it. inspect_fuzzer takes its options from the first
byte and the trace from the rest; its demo seeds are the golden trace under several options (its
other seeds are written by hand). Run: python3 make_seeds.py corpus
"""
import os
import struct
import sys

INT_MIN, INT_MAX = -2**31, 2**31 - 1
OPS = ["port_base", "clock", "begin_load", "end_load", "run", "halt", "status", "frequency",
       "phase", "instruction", "instruction_fixed_b", "instruction_flags_only"]


class Seed:
    def __init__(self):
        self.drawn = []  # bytes in the order the fuzzer consumes them

    def integer(self, value, low, high):
        span = high - low
        count = (span.bit_length() + 7) // 8
        self.drawn += list((value - low).to_bytes(count, "big"))

    def any_int(self, v):
        if -2 <= v <= 17:
            self.integer(0, 0, 3)
            self.integer(v, -2, 17)
        elif -2 <= v <= 0x100003:
            self.integer(1, 0, 3)
            self.integer(v, -2, 0x100003)
        else:
            self.integer(3, 0, 3)
            self.integer(v, INT_MIN, INT_MAX)

    def any_double(self, x):
        self.integer(0, 0, 3)
        self.integer(struct.unpack("<Q", struct.pack("<d", x))[0], 0, 2**64 - 1)

    def call(self, op, *args, fail_at=0, fail_value=1):
        self.integer(fail_at, 0, 11)
        self.any_int(fail_value)
        self.integer(OPS.index(op), 0, 11)
        for a in args:
            self.any_double(a) if isinstance(a, float) else self.any_int(a)
        return self

    def data(self):
        return bytes(reversed(self.drawn))


def demo():
    s = Seed().call("clock", 100.0).call("begin_load", 1)
    s.call("frequency", 6.25).call("frequency", 6.25).call("begin_load", 2)
    s.call("phase", 0.0).call("phase", 90.0).call("begin_load", 3)
    s.call("phase", 0.0).call("phase", 180.0).call("begin_load", 0)
    s.call("instruction", 0, 1, 1, 0, 1, 511, 0, 0, 1e9)
    s.call("instruction", 0, 1, 0, 0, 0, 0, 8, 0, 1e9)
    s.call("instruction", 0, 1, 1, 0, 1, 0, 6, 0, 1e9)
    return s.call("end_load").call("status", 0).call("run").call("halt")


def failures():
    s = Seed().call("clock", 100.0)
    for at in range(1, 11):
        s.call("instruction_flags_only", 1, 2, 5, 2e3)
        s.call("instruction_flags_only", 1, 2, 5, 2e3, fail_at=at, fail_value=at * 7 - 40)
    s.call("instruction_fixed_b", 3, 4, 0, 0x2AA, 7, 0x100001, 1e6)
    s.call("begin_load", 0, fail_at=1, fail_value=-1)
    s.call("instruction_fixed_b", 3, 4, 0, 0x2AA, 7, 2, 1e6)
    s.call("begin_load", 0, fail_at=2, fail_value=5)
    return s.call("instruction", 15, 15, 0, 15, 0, 1023, 8, 0xFFFFF, 1e9).call("run", fail_at=3)


def edges():
    s = Seed().call("port_base", 0xFFFC).call("begin_load", 3).call("run").call("status", -1)
    s.call("port_base", INT_MAX).call("end_load").call("port_base", INT_MIN).call("halt")
    s.call("begin_load", 4).call("begin_load", -1).call("clock", 0.0).call("frequency", 5.0)
    s.call("clock", -100.0).call("instruction_flags_only", 0, 0, 0, -1e9)
    s.call("clock", 63.7).call("frequency", 63.7).call("phase", float("nan"))
    s.call("phase", -90.0).call("phase", 360.0 * 2147483647.75).call("clock", 1000.0)
    s.call("instruction_flags_only", 0, 2, 0x100000, 4294967298.0)
    return s.call("instruction_flags_only", 0, 2, 0x100000, 4294967299.0)


# inspect_fuzzer's option byte: bits 0-2 pick a clock (0 none, 1 100 MHz, 2 127, 4 0.001, 5 1e6,
# 6 1e-300), 3-4 the port base (0 is 0x340), bit 5 JSON, bit 6 a diagram, bit 7 its linear axis
# from instruction 1.
INSPECT_DEMO_OPTIONS = {
    "demo_listing": 0x01,
    "demo_clock_no_board_has": 0x06,
    "demo_fast_clock_json_svg": 0x65,
    "demo_json_svg": 0x62,
    "demo_slow_clock_svg": 0x44,
    "demo_linear_axis_svg": 0xc1,
}
# The trace of a writer stopped before it closed the trace: unwritten space at the end, after a
# line cut short.
UNWRITTEN_TAIL = b"kx_outp 0x03" + bytes(256)
GOLDEN_TRACE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden",
                            "demo_trace.txt")


def write(directory, name, data):
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)


if __name__ == "__main__":
    corpus = sys.argv[1]
    for name, seed in (("demo", demo), ("failures", failures), ("edges", edges)):
        write(os.path.join(corpus, "board_calls"), name, seed().data())
    with open(GOLDEN_TRACE, "rb") as f:
        trace = f.read()
    for name, option in INSPECT_DEMO_OPTIONS.items():
        write(os.path.join(corpus, "inspect"), name, bytes([option]) + trace)
    write(os.path.join(corpus, "inspect"), "demo_unwritten_tail",
          bytes([0x21]) + trace + UNWRITTEN_TAIL)

#!/usr/bin/env python3
"""Writes a trace in the board simulator's format of a long load: the driver opened, two
frequency registers, two registers in each phase bank, INSTRUCTIONS pulse instructions with
varied fields, the load ended, the status read and the driver closed.

    make_long_trace.py INSTRUCTIONS > trace.txt
"""
import sys

from trace_format import (DATA, FREQUENCY, INSTRUCTIONS, LOAD_ADDRESS, LOAD_END, PHASE_A, PHASE_B,
                          PORT_BASE, RESET, STATUS, TARGET, WORD_BYTES, WORD_BYTES_OF, closed,
                          opened, read)
from trace_format import put
from trace_format import write as write_port


def write(port_offset, value):
    return write_port(PORT_BASE + port_offset, value)


def opening(target, word_bytes):
    return (write(RESET, 0) + write(WORD_BYTES, word_bytes) + write(TARGET, target) +
            write(LOAD_ADDRESS, 0))


def data(word, size):
    return "".join(write(DATA, (word >> (8 * k)) & 0xFF) for k in range(size - 1, -1, -1))


def instruction(n):
    # The channel fields hold the board's active-low bits: set when the channel is off.
    control = (put("freq_reg", n % 16) | put("phase_a_reg", n % 7) | put("phase_b_reg", n % 5)
               | put("enable_a", n % 2) | put("enable_b", n % 3 == 0)
               | put("flags", (n * 37) % 1024))
    opcode = n % 9
    operand = (n * 2654435761) % 0x100000
    length = 2 + (n * 40503) % 100000
    return (data(control, 3) + data(put("data", operand) | put("opcode", opcode), 3) +
            data(length, 4))


def main():
    count = int(sys.argv[1])
    out = sys.stdout
    out.write(opened())
    for target in (FREQUENCY, PHASE_A, PHASE_B):
        out.write(opening(target, WORD_BYTES_OF[target]))
        for register in range(2):
            out.write(data(0x10000000 * (register + 1), 4))
    out.write(opening(INSTRUCTIONS, WORD_BYTES_OF[INSTRUCTIONS]))
    chunk = []
    for n in range(count):
        chunk.append(instruction(n))
        if len(chunk) == 4096:
            out.write("".join(chunk))
            chunk = []
    out.write("".join(chunk))
    out.write(write(LOAD_END, 0))
    out.write(read(PORT_BASE + STATUS))
    out.write(closed())


if __name__ == "__main__":
    main()

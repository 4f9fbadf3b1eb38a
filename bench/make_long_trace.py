#!/usr/bin/env python3
"""Writes a trace in the board simulator's format of a long load: the driver opened, two
frequency registers, two registers in each phase bank, INSTRUCTIONS pulse instructions with
varied fields, the load ended, the status read and the driver closed.

    make_long_trace.py INSTRUCTIONS > trace.txt
"""
import sys

PORT_BASE = 0x340
RESET, WORD_BYTES, TARGET, LOAD_ADDRESS, DATA, LOAD_END = 0, 2, 3, 4, 6, 7


def write(port_offset, value):
    return "kx_outp 0x%04x 0x%02x -> 0\n" % (PORT_BASE + port_offset, value)


def opening(target, word_bytes):
    return (write(RESET, 0) + write(WORD_BYTES, word_bytes) + write(TARGET, target) +
            write(LOAD_ADDRESS, 0))


def data(word, size):
    return "".join(write(DATA, (word >> (8 * k)) & 0xFF) for k in range(size - 1, -1, -1))


def instruction(n):
    control = ((n % 16) << 20 | (n % 7) << 16 | (n % 5) << 12 | (n % 2) << 11 | (n % 3 == 0) << 10
               | (n * 37) % 1024)
    opcode = n % 9
    operand = (n * 2654435761) % 0x100000
    length = 2 + (n * 40503) % 100000
    return data(control, 3) + data(operand << 4 | opcode, 3) + data(length, 4)


def main():
    count = int(sys.argv[1])
    out = sys.stdout
    out.write("InitMorvix -> 0\n")
    for target in (1, 2, 3):
        out.write(opening(target, 4))
        for register in range(2):
            out.write(data(0x10000000 * (register + 1), 4))
    out.write(opening(0, 10))
    chunk = []
    for n in range(count):
        chunk.append(instruction(n))
        if len(chunk) == 4096:
            out.write("".join(chunk))
            chunk = []
    out.write("".join(chunk))
    out.write(write(LOAD_END, 0))
    out.write("kx_inp 0x%04x -> 0\n" % PORT_BASE)
    out.write("CloseMorvix -> 0\n")


if __name__ == "__main__":
    main()

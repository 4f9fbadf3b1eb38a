"""Checks the trace of a killed long_load against the traces of two that stopped by themselves.

Usage: killed_trace_check.py KILLED RETURNED RETURNED_PLUS_TWO

RETURNED holds every line of the calls made by the instructions that had returned before the
kill; RETURNED_PLUS_TWO those of two more. The killed trace must hold all of the first, be a
prefix of the second (a call cut off by the kill may have left part of its line), and hold
nothing else: no NUL byte, no space reserved after the lines.
"""
import sys


def lines_and_rest(path):
    data = open(path, "rb").read()
    content = data.rstrip(b"\0")
    return content, data[len(content):]


def main():
    killed, killed_rest = lines_and_rest(sys.argv[1])
    returned, _ = lines_and_rest(sys.argv[2])
    more, _ = lines_and_rest(sys.argv[3])
    problems = []
    if not killed.startswith(returned):
        problems.append("a line of a call that returned is missing or wrong")
    if not more.startswith(killed):
        at = next((i for i, (a, b) in enumerate(zip(killed, more)) if a != b), len(more))
        problems.append(f"the killed trace holds what no call wrote there, from byte {at}: "
                        f"{killed[at - 60:at + 40]!r} where the calls wrote {more[at - 60:at + 40]!r}")
    if b"\0" in killed or killed_rest:
        problems.append("a NUL byte in the trace")
    for problem in problems:
        print("FAIL:", problem, file=sys.stderr)
    print(f"{len(returned)} bytes of returned calls, {len(killed)} in the killed trace, "
          f"{len(killed_rest)} NUL bytes after them")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Derives the expected words of near_whole_words_test.cpp with exact rational arithmetic.

Every double is taken as the exact rational it stands for (Fraction(float) is exact), and every
IEEE operation is redone here as an exact result rounded once to 53 bits, ties to even. The
library is never run. For each row the script also works out what a wrong build would send:
  fma    the count computed as one fused multiply-add (length_ns * clock_ghz - 3.0 rounded once)
  x87    every intermediate held in x87's 64-bit-mantissa format and truncated from there
  round  the count or quotient rounded to nearest instead of truncated
and prints the rows with the faults that change each one's word. Run: python3 near_whole_words.py
  --check FILE  checks that the tables of FILE (near_whole_words_test.cpp) hold these rows, in this
                order, with these words, and that each row's comment names the faults changing it
  --fma-rows    prints the rows that a fused multiply-add changes, as the test names them
"""
from fractions import Fraction as F
import math
import re
import sys

TWO32 = F(2**32)


def rnd(x, bits=53):
    """x rounded to the nearest number with a `bits`-bit significand, ties to even."""
    if x == 0:
        return F(0)
    sign = -1 if x < 0 else 1
    a = abs(x)
    e = math.floor(math.log2(a.numerator) - math.log2(a.denominator))
    while F(2) ** e > a:
        e -= 1
    while F(2) ** (e + 1) <= a:
        e += 1
    ulp = F(2) ** (e - bits + 1)
    return sign * round(a / ulp) * ulp


def rnd64(x):
    return rnd(x, 64)


def trunc(x):
    return math.trunc(x)


def count_word(count):
    """The length word for a count, or None when the count is refused."""
    if not (2 <= count <= 2**32 - 1):
        return None
    return trunc(count)


def length_words(clock_mhz, length_ns):
    m, l = F(clock_mhz), F(length_ns)
    c = rnd(m / 1000)
    exact = count_word(rnd(rnd(l * c) - 3))
    c87 = rnd(rnd64(m / 1000))  # the clock is stored as a double
    wrong = {
        "fma": count_word(rnd(l * c - 3)),
        "x87": count_word(rnd64(rnd64(l * c87) - 3)),
        "round": None if exact is None else round(rnd(rnd(l * c) - 3)),
    }
    return exact, wrong


def word_of(q):
    return trunc(q) % 2**32


def frequency_words(clock_mhz, mhz):
    m, f = F(clock_mhz), F(mhz)
    c = rnd(m / 1000)
    exact = word_of(rnd(rnd(TWO32 * f) / rnd(c * 1000)))
    c87 = rnd(rnd64(m / 1000))
    wrong = {
        "x87": word_of(rnd64(rnd64(TWO32 * f) / rnd64(c87 * 1000))),
        "round": round(rnd(rnd(TWO32 * f) / rnd(c * 1000))) % 2**32,
    }
    return exact, wrong


def show(kind, clock, arg, exact, wrong):
    caught = [k for k, w in wrong.items() if w != exact]
    fmt = lambda w: "refused" if w is None else "0x%08X" % w
    print("%-9s clock %r, %r: %s   changed by: %s" %
          (kind, clock, arg, fmt(exact),
           ", ".join("%s %s" % (k, fmt(wrong[k])) for k in caught) or "none"))
    return caught


# Each row: the clock in MHz and the length in ns (or the frequency in MHz), as the shortest
# decimal that names the double exactly.
LENGTH_ROWS = [
    (100.0, 49.99999999999999),
    (100.0, 59.99999999999999),
    (100.0, 42949672980.0),
    (127.0, 8078.740157480314),
    (127.0, 16909320078.740156),
    (127.0, 33818640141.73228),
    (63.7, 16106.750392464675),
    (100.0, 999999999.9999999),
    (127.0, 1598.4251968503936),
    (100.0, 42949672979.99999),
    (100.0, 10259.999999999998),
    (100.0, 21474836499.999996),
]
FREQUENCY_ROWS = [
    (100.0, 6.25),
    (127.0, 63.5),
    (100.0, 99.99999997671694),
    (127.0, 0.029569580452516675),
    (100.0, 6.249999999999999),
    (127.0, 63.49999999999999),
    (127.0, 31.749999999999996),
    (63.7, 63.7),
]

def all_rows():
    """(table, clock, argument, exact word, wrong words) for every row, in the test's order."""
    for clock, length in LENGTH_ROWS:
        yield ("LengthCounts", clock, length) + length_words(clock, length)
    for clock, mhz in FREQUENCY_ROWS:
        yield ("FrequencyQuotients", clock, mhz) + frequency_words(clock, mhz)


def row_name(clock, arg):
    """The row's name as the test's SCOPED_TRACE prints it."""
    return "clock %.17g MHz, %.17g" % (clock, arg)


# A table row of the test: {clock, argument, 0xWORD},  // faults: what they send
CPP_ROW = re.compile(r"^\s*\{([^,{}]+),\s*([^,{}]+),\s*(0x[0-9A-Fa-f]+)\},\s*//\s*([^:]*):\s*(.*)$")
CPP_TABLE = re.compile(r"^TEST_F\(NearWholeWordsTest, (\w+)\)")


def cpp_rows(path):
    table = None
    for line in open(path):
        m = CPP_TABLE.match(line)
        if m:
            table = m.group(1)
            continue
        m = CPP_ROW.match(line)
        if m:
            clock, arg, word, faults, sent = m.groups()
            yield (table, float(clock), float(arg), int(word, 16),
                   [f.strip() for f in faults.split(",")], sent.strip())


def check(path):
    problems = []
    derived = list(all_rows())
    written = list(cpp_rows(path))
    if len(written) != len(derived):
        problems.append("%s has %d rows, the script derives %d" %
                        (path, len(written), len(derived)))
    for (table, clock, arg, exact, wrong), row in zip(derived, written):
        name = "%s %s" % (table, row_name(clock, arg))
        w_table, w_clock, w_arg, w_word, w_faults, w_sent = row
        if (w_table, w_clock, w_arg) != (table, clock, arg):
            problems.append("%s: the test has %s %s here" % (name, w_table, row_name(w_clock, w_arg)))
            continue
        if w_word != exact:
            problems.append("%s: the test expects 0x%08X, the script derives 0x%08X" %
                            (name, w_word, exact))
        caught = [k for k, w in wrong.items() if w != exact]
        if w_faults != caught:
            problems.append("%s: the comment names %s, the faults changing it are %s" %
                            (name, ", ".join(w_faults), ", ".join(caught) or "none"))
        first = wrong[caught[0]] if caught else None
        sent = ("refused" if first is None else "0x%08X" % first)
        if not w_sent.startswith(sent):
            problems.append("%s: the comment says %s, the faults send %s" % (name, w_sent, sent))
    for problem in problems:
        print("near_whole_words.py: " + problem)
    return not problems


if __name__ == "__main__":
    if sys.argv[1:2] == ["--check"] and len(sys.argv) == 3:
        sys.exit(0 if check(sys.argv[2]) else 1)
    elif sys.argv[1:] == ["--fma-rows"]:
        for table, clock, arg, exact, wrong in all_rows():
            if "fma" in wrong and wrong["fma"] != exact:
                print(row_name(clock, arg))
    elif sys.argv[1:] == []:
        for table, clock, arg, exact, wrong in all_rows():
            show("length" if table == "LengthCounts" else "frequency", clock, arg, exact, wrong)
    else:
        sys.exit("usage: near_whole_words.py [--check FILE | --fma-rows]")

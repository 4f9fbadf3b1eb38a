#!/usr/bin/python3
"""Runs a 32-bit Windows program under 32-bit Wine: the windows-i686 presets' emulator.

32-bit Wine (Debian 12's 8.0) now and then dies of SIGSEGV itself as a program that has
finished exits: seen three times in about three thousand test runs here, each time after the
program's last output. That death is Wine's own: a fault in the program ends it with the exception's
code, never with a signal. Such a run is run once more, the output of the first dropped, and
noted in the file that DDSPULSE_WINE_CRASH_LOG names; the second run stands alone.
Usage: wine32-emulator.py PROGRAM [ARGUMENT...] (DDSPULSE_WINE32 names another Wine, for tests)
"""
import os
import signal
import subprocess
import sys
import tempfile

WINE = os.environ.get("DDSPULSE_WINE32", "/usr/lib/wine/wine")


def run(arguments):
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        status = subprocess.call([WINE] + arguments, stdout=out, stderr=err)
        out.seek(0)
        err.seek(0)
        return status, out.read(), err.read()


def note_crash(arguments):
    log = os.environ.get("DDSPULSE_WINE_CRASH_LOG")
    if log:
        with open(log, "a") as file:
            file.write("Wine died of SIGSEGV running " + " ".join(arguments) + "; run again\n")


def main():
    arguments = sys.argv[1:]
    status, out, err = run(arguments)
    if status == -signal.SIGSEGV:
        note_crash(arguments)
        status, out, err = run(arguments)
    sys.stdout.buffer.write(out)
    sys.stderr.buffer.write(err)
    sys.stdout.flush()
    sys.stderr.flush()
    if status < 0:
        signal.signal(-status, signal.SIG_DFL)
        os.kill(os.getpid(), -status)
    sys.exit(status)


main()

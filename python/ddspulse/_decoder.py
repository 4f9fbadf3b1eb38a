"""The decoder library's calls, in this process: their output and messages collected, the
diagram's options checked in Python's terms first."""

import ctypes
import os

from . import declarations, libraries
from .errors import InvalidArgument, WrongType

DECODED, DECODED_WITH_WARNINGS, REFUSED = 0, 1, 2

AXES = ("auto", "linear", "per-instruction")


class _Collected:
    """The write and message functions of one call, and what they were given. An exception in
    Python stops the output (the call is then refused) and is raised again after the call."""

    def __init__(self):
        self.pieces = []
        self.messages = []
        self.error = None
        self.write = declarations.DecoderWrite(self._write)
        self.message = declarations.DecoderWrite(self._message)

    def _write(self, _context, data, length):
        try:
            self.pieces.append(ctypes.string_at(data, length))
            return 0
        except BaseException as error:  # noqa: B036 - handed back after the C call returns
            self.error = error
            return 1

    def _message(self, _context, data, length):
        try:
            self.messages.append(ctypes.string_at(data, length).decode("utf-8", "replace"))
        except BaseException as error:  # noqa: B036
            self.error = error
        return 0

    def output(self):
        # A file name that is not UTF-8 comes back in a diagram's title as its bytes.
        return b"".join(self.pieces).decode("utf-8", "replace")


def _options(pairs):
    texts = [v for name, value in pairs if value is not None
             for v in (name.encode("utf-8"), value.encode("utf-8"))]
    return (ctypes.c_char_p * (len(texts) + 1))(*texts, None)


def _instruction_number(operation, name, value):
    if value is None:
        return None
    if isinstance(value, bool) or not isinstance(value, int):
        raise WrongType(operation, name, f"{name}: given {value!r} ({type(value).__name__}): "
                        "expected an instruction number (int) or None")
    if value < 0:
        raise InvalidArgument(operation, name,
                              f"{name}: given {value}: expected an instruction number, 0 or more")
    return str(value)


def diagram_options(operation, first, last, axis):
    """The diagram's options as the decoder takes them: the first and last instruction drawn
    (None: from 0, and a bounded number of them), and the time axis (None: "auto")."""
    shown_first = _instruction_number(operation, "first", first)
    shown_last = _instruction_number(operation, "last", last)
    if first is not None and last is not None and last < first:
        raise InvalidArgument(operation, "last", f"last: given {last}, before first ({first}): "
                              "the diagram draws the instructions from first to last")
    if axis is not None and axis not in AXES:
        raise InvalidArgument(operation, "axis", f"axis: given {axis!r}: expected "
                              + ", ".join(repr(a) for a in AXES) + " or None")
    return [("from", shown_first), ("to", shown_last), ("axis", axis)]


def file_name(operation, path):
    """os.fspath(path), with a value that names no file refused as the package's own error."""
    try:
        return os.fspath(path)
    except TypeError:
        raise WrongType(operation, "path", f"path: given {path!r} ({type(path).__name__}): "
                        "expected a file name (str, bytes or os.PathLike)") from None


def trace_path(operation, path):
    """The trace's file name as the library takes it; one with a NUL in it is refused, as the
    library would read the name only up to there."""
    encoded = os.fsencode(file_name(operation, path))
    if b"\0" in encoded:
        raise InvalidArgument(operation, "path", f"path: given {path!r}: a file name cannot hold "
                              "a NUL character")
    return encoded


def decode_trace(operation, path, form, options):
    """(status, output, messages) of the trace at `path` as `form`."""
    encoded = trace_path(operation, path)
    library = libraries.decoder()
    collected = _Collected()
    status = library.ddspulse_decoder_trace(
        encoded, form.encode("utf-8"), _options(options),
        collected.write, None, collected.message, None)
    if collected.error is not None:
        raise collected.error
    return status, collected.output(), collected.messages


def draw_program(text, format, source_name, options, function="ddspulse_decoder_program_svg"):
    """(status, picture, messages) of the program text: its diagram, or with
    function="ddspulse_decoder_program_vcd" its waveform."""
    library = libraries.decoder()
    collected = _Collected()
    encoded = text.encode("utf-8")
    status = getattr(library, function)(
        encoded, len(encoded), None if format is None else format.encode("utf-8"),
        source_name.encode("utf-8", "surrogateescape"), _options(options), collected.write, None,
        collected.message, None)
    if collected.error is not None:
        raise collected.error
    return status, collected.output(), collected.messages

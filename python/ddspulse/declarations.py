"""The C declarations that the package calls: every function with its exact prototype, and the
board's constants.

This is the one place where the prototypes are written; the constants are the board library's
own (ddspulse_vocabulary_json), read at their first use. ctypes trusts them blindly (a double
passed where the function takes an int arrives as garbage), so a test compares this table with
the C headers and fails on any function, argument type or constant that differs.
"""

from ctypes import (CFUNCTYPE, POINTER, c_char, c_char_p, c_double, c_int, c_longlong, c_size_t,
                    c_uint16, c_void_p, sizeof)
from typing import NamedTuple, Optional, Tuple

# A text that the program library allocates and the caller frees with ddspulse_program_free:
# kept as a raw pointer so that ctypes does not copy it and lose the address to free.
OwnedText = c_void_p


class Function(NamedTuple):
    name: str
    restype: Optional[type]
    arguments: Tuple[Tuple[str, type], ...]
    # True when the call can reach the driver: only the thread that opened it may make it.
    reaches_driver: bool


def _function(name, restype, *arguments, reaches_driver=True):
    return Function(name, restype, tuple(arguments), reaches_driver)


# driver/kxiodrv.h: the driver's four operations. On Linux they are reached through the board
# library, which names the driver library as its dependency; on Windows, from KXIODRV.dll.
DRIVER_FUNCTIONS = (
    _function("InitMorvix", c_int),
    _function("CloseMorvix", c_int),
    _function("kx_outp", c_int, ("port", c_uint16), ("value", c_int)),
    _function("kx_inp", c_int, ("port", c_uint16)),
)


def stack_bytes(function):
    """The bytes that a 32-bit x86 call passes `function`'s arguments in, each in whole 4-byte
    slots: the number in a stdcall export's decorated name (kx_outp@8)."""
    return sum(-(-sizeof(argument_type) // 4) * 4 for _, argument_type in function.arguments)


_INSTRUCTION_SELECTS = (("freq_reg", c_int), ("phase_a_reg", c_int), ("enable_a", c_int))
_INSTRUCTION_TAIL = (("flags", c_int), ("opcode", c_int), ("data", c_int), ("length_ns", c_double))

# board/include/ddspulse/board.h
BOARD_FUNCTIONS = (
    _function("board_library_version", c_int, reaches_driver=False),
    _function("board_set_port_base", None, ("base", c_int), reaches_driver=False),
    _function("board_set_clock_mhz", None, ("mhz", c_double), reaches_driver=False),
    _function("board_begin_load", c_int, ("target", c_int)),
    _function("board_end_load", c_int),
    _function("board_run", c_int),
    _function("board_halt", c_int),
    _function("board_read_status", c_int),
    _function("board_load_frequency", c_int, ("mhz", c_double)),
    _function("board_load_phase", c_int, ("degrees", c_double)),
    _function("board_load_instruction", c_int, *_INSTRUCTION_SELECTS, ("phase_b_reg", c_int),
              ("enable_b", c_int), *_INSTRUCTION_TAIL),
    _function("board_load_instruction_numbered", c_int, *_INSTRUCTION_SELECTS,
              ("phase_b_reg", c_int), ("enable_b", c_int), *_INSTRUCTION_TAIL,
              ("number", POINTER(c_int))),
    _function("board_load_instruction_fixed_b", c_int, *_INSTRUCTION_SELECTS,
              *_INSTRUCTION_TAIL),
    _function("board_load_instruction_flags_only", c_int, *_INSTRUCTION_TAIL),
    _function("ddspulse_result_text", c_char_p, ("code", c_int), reaches_driver=False),
    _function("ddspulse_vocabulary_json", c_char_p, reaches_driver=False),
)

_PROGRAM_TEXT = (("text", c_char_p), ("format", c_char_p), ("source_name", c_char_p))
# The same, with the text's length: a NUL byte in it is then refused, not taken as its end.
_PROGRAM_TEXT_N = (("text", c_char_p), ("length", c_size_t), ("format", c_char_p),
                   ("source_name", c_char_p))

# program/include/ddspulse/program.h: a program as JSON or TOML text in, a report as JSON out.
PROGRAM_FUNCTIONS = (
    _function("ddspulse_program_abi_version", c_int, reaches_driver=False),
    _function("ddspulse_program_check", OwnedText, *_PROGRAM_TEXT, reaches_driver=False),
    _function("ddspulse_program_dry_run", OwnedText, *_PROGRAM_TEXT, reaches_driver=False),
    _function("ddspulse_program_load", OwnedText, *_PROGRAM_TEXT, ("options_json", c_char_p)),
    _function("ddspulse_program_check_n", OwnedText, *_PROGRAM_TEXT_N, reaches_driver=False),
    _function("ddspulse_program_dry_run_n", OwnedText, *_PROGRAM_TEXT_N, reaches_driver=False),
    _function("ddspulse_program_load_n", OwnedText, *_PROGRAM_TEXT_N,
              ("options_json", c_char_p)),
    _function("ddspulse_program_check_board_call", OwnedText, ("port_base", c_longlong),
              ("clock_mhz", c_double), reaches_driver=False),
    _function("ddspulse_program_check_register_call", OwnedText, ("clock_mhz", c_double),
              ("target", c_int), ("index", c_longlong), ("value", c_double),
              reaches_driver=False),
    _function("ddspulse_program_check_instruction_call", OwnedText, ("clock_mhz", c_double),
              *[(name, c_longlong) for name in ("freq_reg", "phase_a_reg", "enable_a",
                                                "phase_b_reg", "enable_b", "flags", "opcode",
                                                "data")],
              ("length_ns", c_double), reaches_driver=False),
    _function("ddspulse_program_free", None, ("text", OwnedText), reaches_driver=False),
    _function("ddspulse_program_request_stop", None, ("signal_number", c_int),
              reaches_driver=False),
    _function("ddspulse_program_tool_text", OwnedText, ("report_json", c_char_p),
              reaches_driver=False),
)

# decoder/include/ddspulse/decoder.h: a trace or a program in, its report or diagram out, in
# pieces, through the caller's write function; messages likewise.
DecoderWrite = CFUNCTYPE(c_int, c_void_p, POINTER(c_char), c_size_t)
DecoderOptions = POINTER(c_char_p)  # names and values, ended by NULL
_DECODER_OUTPUT = (("write", DecoderWrite), ("write_context", c_void_p),
                   ("message", DecoderWrite), ("message_context", c_void_p))

DECODER_FUNCTIONS = (
    _function("ddspulse_decoder_abi_version", c_int, reaches_driver=False),
    _function("ddspulse_decoder_trace", c_int, ("trace_path", c_char_p), ("form", c_char_p),
              ("options", DecoderOptions), *_DECODER_OUTPUT, reaches_driver=False),
    _function("ddspulse_decoder_program_svg", c_int, *_PROGRAM_TEXT_N,
              ("options", DecoderOptions), *_DECODER_OUTPUT, reaches_driver=False),
    _function("ddspulse_decoder_program_vcd", c_int, *_PROGRAM_TEXT_N,
              ("options", DecoderOptions), *_DECODER_OUTPUT, reaches_driver=False),
)

# program/include/ddspulse/program/load.h (kMostRetries): the most times ddspulse_program_load
# sends a failed memory again.
MOST_RETRIES = 100


def __getattr__(name):
    """CONSTANTS: board.h's constants (REG_*, TARGET_*, BOARD_ERR_INVALID_ARGUMENT) by name, as
    the board library's vocabulary gives them; read at the first use."""
    if name == "CONSTANTS":
        from . import vocabulary
        return vocabulary.constants()
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


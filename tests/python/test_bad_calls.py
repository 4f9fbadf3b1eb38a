"""Bad calls: each argument out of range, NaN and wrong types raise InvalidArgument (WrongType
for a type) naming the argument, with what was given and what is allowed, and the trace is
untouched."""

import math

import pytest

import ddspulse
from conftest import writes

F, A, I = ddspulse.TARGET_FREQUENCY, ddspulse.TARGET_PHASE_A, ddspulse.TARGET_INSTRUCTIONS


def instruction(**changed):
    """A call of load_instruction that the board accepts (1 us at 100 MHz), with `changed`."""
    arguments = dict(freq_reg=0, phase_a_reg=0, enable_a=True, phase_b_reg=0, enable_b=True,
                     flags=0, opcode=0, data=0, length_ns=1000.0)
    arguments.update(changed)
    return lambda board: board.load_instruction(**arguments)


# (case, memory to open first or None, the call, error, argument, words of the message)
BAD_CALLS = [
    ("frequency NaN", F, lambda b: b.load_frequency(math.nan), "mhz", ["nan", "finite"]),
    ("frequency infinite", F, lambda b: b.load_frequency(math.inf), "mhz", ["inf", "finite"]),
    ("frequency negative", F, lambda b: b.load_frequency(-1.0), "mhz", ["-1"]),
    ("frequency at the clock", F, lambda b: b.load_frequency(100.0), "mhz", ["100"]),
    ("frequency as text", F, lambda b: b.load_frequency("6.25"), "mhz", ["'6.25'", "str"]),
    ("a 17th frequency register", F, lambda b: [b.load_frequency(1.0) for _ in range(17)],
     "mhz", ["16"]),
    ("phase NaN", A, lambda b: b.load_phase(math.nan), "degrees", ["nan", "finite"]),
    ("phase as a bool", A, lambda b: b.load_phase(True), "degrees", ["True", "bool"]),
    ("target 4", None, lambda b: b.begin_load(4), "target", ["4", "0 (instructions)"]),
    ("target -1", None, lambda b: b.begin_load(-1), "target", ["-1"]),
    ("target beyond a C int", None, lambda b: b.begin_load(2**40), "target", [str(2**40)]),
    ("target as a float", None, lambda b: b.begin_load(1.0), "target", ["1.0", "float"]),
    ("freq_reg 16", I, instruction(freq_reg=16), "freq_reg", ["16", "15"]),
    ("freq_reg -1", I, instruction(freq_reg=-1), "freq_reg", ["-1", "15"]),
    ("freq_reg beyond a C int", I, instruction(freq_reg=2**40), "freq_reg", [str(2**40)]),
    ("freq_reg as a float", I, instruction(freq_reg=1.5), "freq_reg", ["1.5", "float"]),
    ("phase_a_reg 16", I, instruction(phase_a_reg=16), "phase_a_reg", ["16", "15"]),
    ("enable_a 2", I, instruction(enable_a=2), "enable_a", ["2"]),
    ("enable_a as text", I, instruction(enable_a="on"), "enable_a", ["'on'", "str"]),
    ("phase_b_reg 99", I, instruction(phase_b_reg=99), "phase_b_reg", ["99", "15"]),
    ("enable_b -1", I, instruction(enable_b=-1), "enable_b", ["-1"]),
    ("flags 1024", I, instruction(flags=1024), "flags", ["1024", "1023"]),
    ("opcode 9", I, instruction(opcode=9), "opcode", ["9", "8"]),
    ("operand too big", I, instruction(data=0x100000), "data", ["1048576"]),
    ("operand 0 of opcode 2", I, instruction(opcode=2, data=0), "data", ["0", "1"]),
    ("operand 1 of opcode 7", I, instruction(opcode=7, data=1), "data", ["1", "2"]),
    ("length below 2 cycles", I, instruction(length_ns=40.0), "length_ns", ["40"]),
    ("length beyond the counter", I, instruction(length_ns=5e10), "length_ns", ["5e+10"]),
    ("length NaN", I, instruction(length_ns=math.nan), "length_ns", ["nan", "finite"]),
    ("length as None", I, instruction(length_ns=None), "length_ns", ["None"]),
]
WRONG_TYPES = {"frequency as text", "phase as a bool", "target as a float", "freq_reg as a float",
               "enable_a as text", "length as None"}


@pytest.mark.parametrize("case, memory, call, argument, words", BAD_CALLS,
                         ids=[c[0] for c in BAD_CALLS])
def test_a_bad_call_raises_naming_its_argument_and_writes_nothing(board, trace, case, memory,
                                                                  call, argument, words):
    if memory is not None:
        board.begin_load(memory)
    before = writes(trace)
    kind = ddspulse.WrongType if case in WRONG_TYPES else ddspulse.InvalidArgument
    with pytest.raises(kind) as error:
        call(board)
    assert error.value.argument == argument
    message = str(error.value)
    assert message.startswith(f"{error.value.operation}: {argument}: "), message
    for word in words:
        assert word in message, message
    written = writes(trace)[len(before):]
    assert written == [] or case == "a 17th frequency register"
    assert len(written) == 16 * 4 if written else True


BAD_SETTINGS = [
    ("clock NaN", dict(clock_mhz=math.nan), "clock_mhz", ["nan", "finite"]),
    ("clock zero", dict(clock_mhz=0.0), "clock_mhz", ["0"]),
    ("clock negative", dict(clock_mhz=-100.0), "clock_mhz", ["-100"]),
    ("clock as text", dict(clock_mhz="100"), "clock_mhz", ["'100'", "str"]),
    ("port base past the last eight ports", dict(clock_mhz=100.0, port_base=0xfff9),
     "port_base", ["65529"]),
    ("port base negative", dict(clock_mhz=100.0, port_base=-8), "port_base", ["-8"]),
    ("port base as a bool", dict(clock_mhz=100.0, port_base=True), "port_base", ["True"]),
]


@pytest.mark.parametrize("case, settings, argument, words", BAD_SETTINGS,
                         ids=[c[0] for c in BAD_SETTINGS])
def test_a_board_the_library_cannot_drive_is_refused_before_opening(trace, case, settings,
                                                                    argument, words):
    with pytest.raises(ddspulse.InvalidArgument) as error:
        ddspulse.Board(**settings)
    assert error.value.argument == argument
    for word in words:
        assert word in str(error.value), str(error.value)
    assert not trace.exists()


def test_a_bad_clock_set_on_an_open_board_keeps_the_old_one(board, trace):
    with pytest.raises(ddspulse.InvalidArgument):
        board.clock_mhz = math.inf
    assert board.clock_mhz == 100.0
    board.begin_load(F)
    board.load_frequency(6.25)  # 0x10000000 at 100 MHz
    assert writes(trace)[-4:] == [f"kx_outp 0x0346 0x{b:02x} -> 0" for b in (0x10, 0, 0, 0)]


def test_a_frequency_above_half_the_clock_loads_with_a_warning(board, trace):
    board.begin_load(F)
    with pytest.warns(ddspulse.BoardWarning, match="load_frequency"):
        board.load_frequency(75.0)
    assert len(writes(trace)) == 4 + 4

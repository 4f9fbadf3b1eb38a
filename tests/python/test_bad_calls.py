"""Bad calls: each argument out of range, NaN and wrong types raise InvalidArgument (WrongType
for a type) naming the argument, with what was given and what is allowed, and the trace is
untouched."""

import ctypes
import json
import math
import os
import warnings

import pytest

import ddspulse
from ddspulse import lowlevel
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


INSTRUCTION_ARGUMENTS = ("freq_reg", "phase_a_reg", "enable_a", "phase_b_reg", "enable_b",
                         "flags", "opcode", "data", "length_ns")

# (argument, value, clock in MHz, other arguments changed, whether the board accepts it): the
# ends of each range and one step past them; at 127 MHz the length's ends are the doubles on
# each side of the count's limits.
RANGE_ENDS = [
    ("freq_reg", 15, 100.0, {}, True),
    ("freq_reg", 16, 100.0, {}, False),
    ("phase_a_reg", 0, 100.0, {}, True),
    ("phase_a_reg", -1, 100.0, {}, False),
    ("phase_b_reg", 16, 100.0, {}, False),
    ("enable_a", 0, 100.0, {}, True),
    ("enable_b", 2, 100.0, {}, False),
    ("flags", 1023, 100.0, {}, True),
    ("flags", -1, 100.0, {}, False),
    ("opcode", 8, 100.0, {}, True),
    ("opcode", 9, 100.0, {}, False),
    ("data", 1048575, 100.0, {}, True),
    ("data", -1, 100.0, {}, False),
    ("data", 1048576, 100.0, {"opcode": 2}, True),
    ("data", 1048577, 100.0, {"opcode": 2}, False),
    ("data", 1, 100.0, {"opcode": 7}, False),
    ("data", 1048577, 100.0, {"opcode": 7}, True),
    ("length_ns", 50.0, 100.0, {}, True),
    ("length_ns", 49.999999, 100.0, {}, False),
    ("length_ns", 42949672980.0, 100.0, {}, True),
    ("length_ns", 42949672990.0, 100.0, {}, False),
    ("length_ns", 5000 / 127, 127.0, {}, True),
    ("length_ns", math.nextafter(5000 / 127, 0), 127.0, {}, False),
    ("length_ns", 4294967298000 / 127, 127.0, {}, True),
    ("length_ns", math.nextafter(4294967298000 / 127, math.inf), 127.0, {}, False),
]


def instruction_call_check(clock_mhz, arguments):
    """The program library's judgement of board_load_instruction with these arguments."""
    pointer = lowlevel.ddspulse_program_check_instruction_call(
        clock_mhz, *[arguments[name] for name in INSTRUCTION_ARGUMENTS])
    try:
        return json.loads(ctypes.string_at(pointer))
    finally:
        lowlevel.ddspulse_program_free(pointer)


@pytest.mark.parametrize("argument, value, clock_mhz, changed, accepted", RANGE_ENDS)
def test_the_argument_check_and_the_board_library_agree_at_each_ranges_ends(
        board, argument, value, clock_mhz, changed, accepted):
    board.clock_mhz = clock_mhz
    board.begin_load(I)
    arguments = dict(freq_reg=0, phase_a_reg=0, enable_a=1, phase_b_reg=0, enable_b=1, flags=0,
                     opcode=0, data=0, length_ns=1000.0)
    arguments.update(changed, **{argument: value})
    report = instruction_call_check(clock_mhz, arguments)
    try:
        board.load_instruction(**arguments)
        refused_by = None
    except ddspulse.InvalidArgument as error:
        refused_by = error.argument
    assert (refused_by, report["ok"]) == (None if accepted else argument, accepted)
    assert [p["where"] for p in report["problems"]] == ([] if accepted else [argument])


BAD_SETTINGS = [
    ("clock NaN", dict(clock_mhz=math.nan), "clock_mhz", ["nan", "finite"]),
    ("clock zero", dict(clock_mhz=0.0), "clock_mhz", ["0"]),
    ("clock negative", dict(clock_mhz=-100.0), "clock_mhz", ["-100"]),
    ("clock in Hz", dict(clock_mhz=100e6), "clock_mhz",
     ["1e+08", "in Hz? the file's unit is MHz", "from 0.001 to 1000000"]),
    ("clock below the least a board has", dict(clock_mhz=0.0009), "clock_mhz", ["9e-04"]),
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
    with pytest.warns(ddspulse.BoardWarning) as warned:
        board.load_frequency(75.0)
    assert [str(w.message) for w in warned] == [
        "load_frequency: mhz: 75 MHz: above half the 100 MHz clock, so it aliases to 25 MHz"]
    assert len(writes(trace)) == 4 + 4


def test_a_clock_that_looks_like_hz_is_warned_of_once_where_it_is_set(trace):
    with pytest.warns(ddspulse.BoardWarning) as warned:
        board = ddspulse.Board(clock_mhz=2000.0)
    assert [str(w.message) for w in warned] == [
        "Board: clock_mhz: 2000 MHz: in Hz? the file's unit is MHz: a board's clock above "
        "1000 MHz is rare"]
    with board:
        board.begin_load(F)
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            board.load_frequency(6.25)
    with pytest.warns(ddspulse.BoardWarning, match="in Hz"):
        board.clock_mhz = 5000.0


def one_instruction(length_ns):
    return dict(frequency_register=0, phase_a_register=0, phase_b_register=0, channel_a=True,
                channel_b=True, opcode=0, length_ns=length_ns)


def with_banks(**fields):
    return ddspulse.Program(clock_mhz=100.0, frequency_registers=[1.0], phase_bank_a=[0.0],
                            phase_bank_b=[0.0], **fields)


# (case, program, the place of its problem, words of the message: the value and what is allowed)
NOT_FINITE = [
    ("clock NaN", ddspulse.Program(clock_mhz=math.nan), "clock_mhz",
     ["nan", "from 0.001 to 1000000"]),
    ("frequency infinite", ddspulse.Program(clock_mhz=100.0, frequency_registers=[2.0, math.inf]),
     "frequency_registers[1]", ["inf", "from 0 to below the 100 MHz clock"]),
    ("named phase below minus infinity",
     ddspulse.Program(clock_mhz=100.0, phase_bank_b=[ddspulse.Register(-math.inf, 'a "b"')]),
     "phase_bank_b[0]", ["-inf", "above -360 and below 360"]),
    ("tolerance NaN", ddspulse.Program(clock_mhz=100.0,
                                       tolerances=ddspulse.Tolerances(frequency_hz=math.nan)),
     "tolerances.frequency_hz", ["nan", "0 or more"]),
    ("length infinite",
     with_banks(instructions=[ddspulse.Instruction(**one_instruction(length))
                              for length in (1e3, math.inf)]),
     "instructions[1].length_ns", ["inf", "from 50 to 42949672980 ns"]),
    ("length NaN in a dict", dict(with_banks().to_dict(), instructions=[one_instruction(math.nan)]),
     "instructions[0].length_ns", ["nan", "from 50 to 42949672980 ns"]),
]


@pytest.mark.parametrize("case, program, where, words", NOT_FINITE,
                         ids=[c[0] for c in NOT_FINITE])
def test_a_value_that_is_not_finite_is_refused_by_its_key_with_what_is_allowed(case, program,
                                                                                where, words):
    problems = ddspulse.check(program).problems
    assert [p.where for p in problems] == [where], problems
    for word in words:
        assert word in problems[0].message, problems[0].message


def test_a_none_in_a_program_with_a_value_that_is_not_finite_is_refused_by_its_key():
    program = dict(ddspulse.Program(clock_mhz=math.nan).to_dict(), tolerances={"length_ns": None})
    with pytest.raises(ddspulse.InvalidArgument) as error:
        ddspulse.check(program)
    assert str(error.value) == "program: tolerances.length_ns: given None: leave the key out, " \
        "or give a value"


EXAMPLE = os.path.join(os.environ["DDSPULSE_SOURCE_DIR"], "examples", "demo.toml")

# (case, what ProgramFile is given, error, the argument named, words of the message)
BAD_PROGRAM_FILES = [
    ("bytes not UTF-8 on line 3", dict(text=b"a = 1\nb = 2\nc = \"\xff\"\n", source_name="x.toml"),
     ddspulse.InvalidArgument, "text", ["x.toml:3:", "byte 17 (0xff)", "UTF-8"]),
    ("a number as the text", dict(text=5, source_name="x.toml"), ddspulse.WrongType, "text",
     ["int", "str", "bytes"]),
    ("a number as the name", dict(text="", source_name=5), ddspulse.WrongType, "source_name",
     ["5", "int"]),
    ("a number as the format", dict(text="", source_name="x", format=1), ddspulse.WrongType,
     "format", ["1", "int", '"toml"']),
]


@pytest.mark.parametrize("case, given, kind, argument, words", BAD_PROGRAM_FILES,
                         ids=[c[0] for c in BAD_PROGRAM_FILES])
def test_a_program_file_of_what_is_not_text_is_refused_naming_it(case, given, kind, argument,
                                                                 words):
    with pytest.raises(kind) as error:
        ddspulse.ProgramFile(**given)
    assert error.value.argument == argument
    assert str(error.value).startswith("ProgramFile: ")
    for word in words:
        assert word in str(error.value), str(error.value)


@pytest.mark.parametrize("form", [bytes, bytearray, memoryview])
def test_a_program_file_of_bytes_is_its_utf8_text(form):
    with open(EXAMPLE, "rb") as file:
        data = file.read()
    given = ddspulse.ProgramFile(form(data), "demo.toml")
    assert given.text == data.decode("utf-8")
    assert given.dry_run() == ddspulse.ProgramFile(data.decode("utf-8"), "demo.toml").dry_run()


def test_read_program_names_the_file_and_line_of_a_byte_that_is_not_utf8(tmp_path):
    path = tmp_path / "latin1.toml"
    path.write_bytes('format = "ddspulse-program"\n# café\n'.encode("latin-1"))
    with pytest.raises(ddspulse.InvalidArgument, match=f"{path}:2: byte 33 \\(0xe9\\)"):
        ddspulse.read_program(path)


@pytest.mark.parametrize("retries", [-1, 101, 2**64])
def test_retries_out_of_range_are_refused_before_anything_is_written(board, trace, retries):
    with pytest.raises(ddspulse.InvalidArgument) as error:
        board.load(ddspulse.read_program(EXAMPLE), retries=retries)
    assert error.value.argument == "retries"
    assert str(error.value) == f"load: retries: given {retries}: the times a failed memory is " \
        "sent again must be from 0 to 100"
    assert writes(trace) == []

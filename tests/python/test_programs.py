"""Whole programs from Python: built as dataclasses or dicts, or read from a file; checked,
dry-run and loaded by the program library, with the same results as ddspulse-load."""

import dataclasses
import hashlib
import json
import os
import subprocess

import pytest

import ddspulse
from ddspulse import Instruction, Program, Register
from conftest import GOLDEN_TRACE, SOURCE_DIR, writes

EXAMPLE = SOURCE_DIR / "examples" / "demo.toml"
EXAMPLE_JSON = SOURCE_DIR / "examples" / "demo.json"
LOAD = os.environ["DDSPULSE_LOAD"]


def ddspulse_load(*arguments, trace=None):
    env = dict(os.environ)
    if trace is not None:
        env["KXIODRV_TRACE"] = str(trace)
    return subprocess.run([LOAD, *map(str, arguments)], capture_output=True, text=True, env=env)


def demo_program():
    """The demonstration's configuration, built in Python."""
    def step(**fields):
        return Instruction(frequency_register=0, phase_a_register=1, phase_b_register=0,
                           length_ns=1e9, **fields)
    return Program(
        clock_mhz=100.0,
        frequency_registers=[Register(6.25, "carrier"), 6.25],
        phase_bank_a=[0.0, 90.0],
        phase_bank_b=[0.0, 180.0],
        instructions=[
            step(label="first", channel_a=True, channel_b=True, flags=0x1FF, opcode=0),
            step(channel_a=False, channel_b=False, opcode=8),
            step(channel_a=True, channel_b=True, opcode=6, operand="first"),
        ])


def load_and_read_status(program, **options):
    with ddspulse.Board(clock_mhz=100.0) as board:
        receipt = board.load(program, **options)
        board.read_status()
    return receipt


FORMS = [
    ("dataclasses", demo_program),
    ("a dict", lambda: demo_program().to_dict()),
    ("dataclasses with the port base as text",
     lambda: dataclasses.replace(demo_program(), port_base="0x340")),
    ("the example's TOML", lambda: ddspulse.read_program(EXAMPLE)),
    ("the example's JSON", lambda: ddspulse.read_program(EXAMPLE_JSON)),
    ("the golden trace read back",
     lambda: ddspulse.read_trace(GOLDEN_TRACE, clock_mhz=100.0).program()),
]


@pytest.mark.parametrize("form, program", FORMS, ids=[f[0] for f in FORMS])
def test_the_demo_program_in_every_form_writes_the_golden_trace(trace, form, program):
    load_and_read_status(program())
    assert trace.read_bytes() == GOLDEN_TRACE.read_bytes()


def test_the_example_loaded_from_python_writes_what_ddspulse_load_writes(tmp_path, trace):
    command_line = ddspulse_load(EXAMPLE, trace=tmp_path / "cli.txt")
    assert command_line.returncode == 0, command_line.stderr
    load_and_read_status(ddspulse.read_program(EXAMPLE))
    assert trace.read_bytes() == (tmp_path / "cli.txt").read_bytes()


BAD_PROGRAM = """format = "ddspulse-program"
version = 1
frequency_registers = [150.0, 6.25]
phase_bank_a = [0.0]
phase_bank_b = [0.0]

[board]
clock_mhz = 100.0

[[instructions]]
frequency_register = 2
phase_a_register = 0
phase_b_register = 0
channel_a = true
channel_b = true
opcode = 9
operand = "nowhere"
length_ns = 40.0
"""


def test_check_gives_every_problem_with_ddspulse_loads_messages(tmp_path):
    path = tmp_path / "bad.toml"
    path.write_text(BAD_PROGRAM)
    result = ddspulse.read_program(path).check()
    assert not result and not result.ok
    command_line = ddspulse_load("--check", path)
    assert command_line.returncode == 2
    assert [p.message for p in result.problems] == \
        [line for line in command_line.stderr.splitlines() if str(path) in line]
    places = [p.where for p in result.problems]
    for where in ("frequency_registers[0]", "instructions[0].frequency_register",
                  "instructions[0].opcode", "instructions[0].operand",
                  "instructions[0].length_ns"):
        assert where in places
    assert all(p.line is not None for p in result.problems)


def test_a_program_that_fails_its_check_raises_and_writes_nothing(tmp_path, trace):
    path = tmp_path / "bad.toml"
    path.write_text(BAD_PROGRAM)
    with ddspulse.Board(clock_mhz=100.0) as board:
        with pytest.raises(ddspulse.ProgramError) as error:
            board.load(ddspulse.read_program(path))
    assert len(error.value.problems) >= 5
    assert "bad.toml:18: instructions[0].length_ns" in str(error.value)
    assert writes(trace) == []


@pytest.mark.parametrize("bad_lengths, lines_shown", [(20, 20), (21, 21), (5000, 21)])
def test_a_program_errors_message_shows_the_first_problems_and_counts_the_rest(
        trace, bad_lengths, lines_shown):
    too_short = Instruction(frequency_register=0, phase_a_register=0, phase_b_register=0,
                            channel_a=True, channel_b=True, opcode=0, length_ns=1.0)
    program = Program(clock_mhz=100.0, frequency_registers=[1.0], phase_bank_a=[0.0],
                      phase_bank_b=[0.0], instructions=[too_short] * bad_lengths)
    with ddspulse.Board(clock_mhz=100.0) as board:
        with pytest.raises(ddspulse.ProgramError) as error:
            board.load(program)
    assert len(error.value.problems) == bad_lengths
    lines = str(error.value).splitlines()[1:]
    assert len(lines) == lines_shown
    assert lines[:20] == [p.message for p in error.value.problems[:20]]
    if bad_lengths > 20:
        assert lines[-1] == (f"{bad_lengths - 20} more problems not shown: the exception's "
                             "`problems` lists them all")
    assert writes(trace) == []


def test_the_dry_run_is_ddspulse_loads_json_and_realises_the_values():
    report = ddspulse.dry_run(ddspulse.read_program(EXAMPLE))
    command_line = ddspulse_load("--check", "--format", "json", EXAMPLE)
    assert command_line.returncode == 0, command_line.stderr
    assert report == json.loads(command_line.stdout)
    built = demo_program().dry_run()
    assert built["board"]["instructions"] == report["board"]["instructions"]


def test_a_programs_banks_take_their_keys_from_the_boards_vocabulary(monkeypatch):
    renamed = [m._replace(value_key=m.value_key.upper()) for m in ddspulse.vocabulary.memories()]
    monkeypatch.setattr(ddspulse.vocabulary, "memories", lambda: renamed)
    program = Program(clock_mhz=100.0, frequency_registers=[Register(6.25, "carrier"), 6.25],
                      phase_bank_a=[Register(90.0)], phase_bank_b=[Register(180.0, "back")])
    banks = {key: value for key, value in program.to_dict().items()
             if key in {m.key for m in renamed}}
    assert banks == {"frequency_registers": [{"MHZ": 6.25, "name": "carrier"}, 6.25],
                     "phase_bank_a": [{"DEGREES": 90.0}],
                     "phase_bank_b": [{"DEGREES": 180.0, "name": "back"}]}


def test_the_receipt_is_a_dict_of_what_was_written(trace):
    receipt = load_and_read_status(ddspulse.read_program(EXAMPLE))
    assert receipt["ok"] and receipt["failure"] is None
    assert receipt["sha256"] == hashlib.sha256(EXAMPLE.read_bytes()).hexdigest()
    assert receipt["writes"] == len(writes(trace)) == 71
    assert (receipt["port_base"], receipt["clock_mhz"]) == (0x340, 100.0)


def test_a_rounded_length_is_marked_in_the_dry_run_and_the_receipt(trace):
    program = dataclasses.replace(demo_program(), instructions=[
        dataclasses.replace(step, length_ns=length)
        for step, length in zip(demo_program().instructions, [1e9, 125.0, 1e9])])
    board = program.dry_run()["board"]
    receipt = load_and_read_status(program)
    for report in (board, receipt):
        assert report["rounded_lengths"] == 1
        assert [(i["length_ns"], i["duration_ns"], i["length_rounded"])
                for i in report["instructions"]] == \
            [(1e9, 1e9, False), (125.0, 120.0, True), (1e9, 1e9, False)]
    assert "rounded_lengths" not in demo_program().dry_run()["board"]


# (case, the load's options, whether the receipt lists the instructions)
RECEIPT_INSTRUCTIONS = [
    ("by default", {}, True),
    ("asked for", {"receipt_instructions": True}, True),
    ("left out", {"receipt_instructions": False}, False),
]


@pytest.mark.parametrize("case, options, listed", RECEIPT_INSTRUCTIONS,
                         ids=[c[0] for c in RECEIPT_INSTRUCTIONS])
def test_the_receipts_instructions_are_the_dry_runs_unless_left_out(trace, case, options, listed):
    program = ddspulse.read_program(EXAMPLE)
    receipt = load_and_read_status(program, **options)
    assert receipt["ok"] and receipt["writes"] == 71
    expected = program.dry_run()["board"]["instructions"] if listed else None
    assert expected != [] and receipt["instructions"] == expected
    assert receipt["frequency_registers"] == program.dry_run()["board"]["frequency_registers"]


A_PROBLEM_ON_LINE_3 = (b'format = "ddspulse-program"\nversion = 1\nfrequency_registers = [-6.25]\n'
                      b"[board]\nclock_mhz = 100.0\n")

# (case, the program file's text, what is done with it, the place of its file's name in what
# that gives back)
NAMES_NOT_UTF8 = [
    ("checked", A_PROBLEM_ON_LINE_3, lambda program: program.check().problems[0].message,
     "pr\ufffdog.toml:3: "),
    ("dry-run", A_PROBLEM_ON_LINE_3,
     lambda program: program.dry_run()["problems"][0]["message"], "pr\ufffdog.toml:3: "),
    ("loaded", A_PROBLEM_ON_LINE_3, lambda program: load_and_read_status(program),
     "pr\ufffdog.toml:3: "),
    ("loaded with its receipt", EXAMPLE.read_bytes(),
     lambda program: load_and_read_status(program)["source"], "pr\ufffdog.toml"),
    ("drawn", EXAMPLE.read_bytes(), lambda program: program.svg(), "pr\ufffdog.toml: 3 "),
]


@pytest.mark.parametrize("case, text, call, named", NAMES_NOT_UTF8,
                         ids=[c[0] for c in NAMES_NOT_UTF8])
def test_a_file_name_that_is_not_utf8_is_named_with_its_bytes_replaced(tmp_path, trace, case,
                                                                      text, call, named):
    path = os.fsencode(tmp_path) + b"/pr\xffog.toml"
    with open(path, "wb") as copy:
        copy.write(text)
    program = ddspulse.read_program(os.fsdecode(path))  # as os.listdir gives the name
    try:
        found = call(program)
    except ddspulse.ProgramError as error:
        found = error.problems[0].message
    assert named in found


# (the failing write; the memory, entry and writes of the operation it falls in)
LOAD_FAILURES = [
    (1, "frequency_registers", None, 1, 4),
    (6, "frequency_registers", 0, 5, 8),
    (45, "instructions", 0, 41, 50),
    (71, "instructions", None, 71, 71),
]


@pytest.mark.parametrize("write, memory, entry, first, last", LOAD_FAILURES)
def test_a_failed_write_stops_the_load_and_raises_with_its_write(tmp_path, write, memory,
                                                                 entry, first, last):
    trace = tmp_path / "trace.txt"
    ddspulse.simulator.configure(trace=trace, fail_at=write, fail_value=9)
    try:
        with ddspulse.Board(clock_mhz=100.0) as board:
            with pytest.raises(ddspulse.DriverError) as error:
                board.load(ddspulse.read_program(EXAMPLE))
    finally:
        ddspulse.simulator.configure()
    failure = error.value
    assert (failure.operation, failure.result, failure.memory, failure.entry) == \
        ("load", 9, memory, entry)
    assert (failure.write, failure.last_write) == (first, last)
    assert first <= write <= last and "the board was halted" in str(failure)
    assert failure.receipt["failure"]["result"] == 9 and not failure.receipt["ok"]
    made = writes(trace)
    assert made[write - 1].endswith("-> 9")
    assert made[write:] == ["kx_outp 0x0340 0x00 -> 0"]  # then the board is halted


def test_retries_send_a_failed_memory_again_and_the_board_holds_the_program(trace):
    ddspulse.simulator.configure(trace=trace, fail_at=6, fail_value=9)
    receipt = load_and_read_status(ddspulse.read_program(EXAMPLE), retries=1)
    assert receipt["ok"] and receipt["failure"] is None
    loaded, golden = (ddspulse.read_trace(t, clock_mhz=100.0) for t in (trace, GOLDEN_TRACE))
    for memory in ("frequency_registers", "phase_bank_a", "phase_bank_b", "instructions"):
        assert [dict(w, line=0) for w in loaded.report[memory]] == \
            [dict(w, line=0) for w in golden.report[memory]]
    assert loaded.warnings  # the failed write, seen and reported by the decoder


SETTING_MISMATCHES = [
    ("port base", dict(clock_mhz=100.0, port_base=0x300),
     "board at port base 0x340, not for the one open at 0x300"),
    ("clock", dict(clock_mhz=50.0), "clock of 100 MHz, not for the 50 MHz"),
]


@pytest.mark.parametrize("form, program", FORMS[:4], ids=[f[0] for f in FORMS[:4]])
@pytest.mark.parametrize("case, settings, words", SETTING_MISMATCHES,
                         ids=[m[0] for m in SETTING_MISMATCHES])
def test_a_program_for_another_board_is_refused(trace, case, settings, words, form, program):
    ddspulse.simulator.configure(trace=trace, port_base=settings.get("port_base", 0x340))
    with ddspulse.Board(**settings) as board:
        with pytest.raises(ddspulse.InvalidArgument, match=words):
            board.load(program())
    assert writes(trace) == []


def with_too_short_second_step(program):
    program.instructions[1].length_ns = 10.0
    return program


TOO_SHORT = ("10 ns: its count of -2 cycles is out of range: at the 100 MHz clock a length must "
             "be from 50 to 42949672980 ns")
ALIASING = "75 MHz: above half the 100 MHz clock, so it aliases to 25 MHz"

# (case, the program, the place of its problem and of its warning, the beginning of their
# messages): a program built in Python is told by its own fields, a file by its file and line.
PLACES = [
    ("dataclasses", lambda path: with_too_short_second_step(
        dataclasses.replace(demo_program(), frequency_registers=[75.0])),
     "instructions[1].length_ns", "frequency_registers[0]", "", "warning: "),
    ("the clock of dataclasses", lambda path: Program(clock_mhz=-1.0),
     "clock_mhz", None, "", ""),
    ("a dict", lambda path: dict(with_too_short_second_step(demo_program()).to_dict(),
                                 frequency_registers=[75.0]),
     "instructions[1].length_ns", "frequency_registers[0]", "", "warning: "),
    ("the clock of a dict", lambda path: Program(clock_mhz=-1.0).to_dict(),
     "board.clock_mhz", None, "", ""),
    ("a file", lambda path: ddspulse.read_program(path), "instructions[1].length_ns",
     "frequency_registers[0]", "{path}:46: ", "{path}:12: warning: "),
]


@pytest.mark.parametrize("case, make, where, warning_where, start, warning_start", PLACES,
                         ids=[p[0] for p in PLACES])
def test_a_problem_names_the_users_own_file_and_line_or_the_python_objects_field(
        board, trace, tmp_path, case, make, where, warning_where, start, warning_start):
    path = tmp_path / "demo.toml"
    path.write_text(EXAMPLE.read_text().replace("6.25, name", "75.0, name")
                    .replace("opcode = 8\nlength_ns = 1e9", "opcode = 8\nlength_ns = 10.0"))
    with pytest.raises(ddspulse.ProgramError) as error:
        board.load(make(path))
    (problem,) = error.value.problems
    line = int(start.split(":")[1]) if start else None
    assert (problem.where, problem.line) == (where, line)
    assert problem.message.startswith(start.format(path=path) + where + ": "), problem.message
    if where.endswith("length_ns"):
        assert problem.message.endswith(TOO_SHORT)
    assert [w.where for w in error.value.warnings] == ([warning_where] if warning_where else [])
    for w in error.value.warnings:
        assert w.message == warning_start.format(path=path) + f"{warning_where}: {ALIASING}"
    assert writes(trace) == []


def test_a_program_file_whose_text_is_changed_after_reading_is_checked_as_changed():
    program = ddspulse.read_program(EXAMPLE)
    assert program.check().ok
    program.text = program.text.replace("clock_mhz = 100.0", "clock_mhz = -1.0")
    assert [p.where for p in program.check().problems] == ["board.clock_mhz"]


def test_a_program_whose_board_has_problems_is_refused_by_the_loads_check(board, trace):
    program = dict(demo_program().to_dict(), board={"clock_mhz": -1.0})
    with pytest.raises(ddspulse.ProgramError, match="board.clock_mhz: -1"):
        board.load(program)
    assert writes(trace) == []


# (the fault, the words of the message about the halt, the halt's result in the receipt)
HALTS_AFTER_A_FAILURE = [
    ("one failed write", dict(), "and the board was halted", 0),
    ("every write failing from then on", dict(fail_sticky=True),
     "the board could not be halted either (the halt's write failed with the driver's result 9)",
     9),
]


@pytest.mark.parametrize("case, fault, words, halt_result", HALTS_AFTER_A_FAILURE,
                         ids=[h[0] for h in HALTS_AFTER_A_FAILURE])
def test_a_failed_load_says_what_became_of_the_halt(trace, case, fault, words, halt_result):
    ddspulse.simulator.configure(trace=trace, fail_at=6, fail_value=9, **fault)
    with ddspulse.Board(clock_mhz=100.0) as board:
        with pytest.raises(ddspulse.DriverError) as error:
            board.load(ddspulse.read_program(EXAMPLE))
    message = str(error.value)
    assert words in message
    assert ("was halted" in message) == (halt_result == 0)
    assert error.value.receipt["steps"][-1] == dict(error.value.receipt["steps"][-1],
                                                   step="halt", result=halt_result)
    assert writes(trace)[-1] == f"kx_outp 0x0340 0x00 -> {halt_result}"

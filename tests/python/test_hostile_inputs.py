"""The table of hostile inputs (tests/program/hostile_inputs.json) through the Python package:
each program read with read_program, checked, dry-run and loaded by a Board on the simulator, in
an interpreter of its own inside a memory and time limit that only a crash or a blow-up
reaches; "ok", the first message's words and line, no byte on the bus for a refused program,
and nothing of the user's changed."""

import json
import os
import resource

import pytest

from conftest import SOURCE_DIR, run_python

TABLE = json.loads((SOURCE_DIR / "tests" / "program" / "hostile_inputs.json").read_text())
MEMORY_LIMIT = 4 << 30
SECONDS_LIMIT = 120
# Under AddressSanitizer (preloaded for the shared libraries) the address space is its own.
LIMIT_MEMORY = "asan" not in os.environ.get("LD_PRELOAD", "")

# Prints what each front of the package made of the program named by HOSTILE_FILE, read in the
# format HOSTILE_FORMAT ("" to tell by its first byte).
FRONTS = r"""
import json, os
import ddspulse
program = ddspulse.read_program(os.environ["HOSTILE_FILE"], os.environ["HOSTILE_FORMAT"] or None)
def first(problems):
    return [problems[0].message, problems[0].line] if problems else None
seen = {}
checked = ddspulse.check(program)
seen["check"] = [checked.ok, first(checked.problems)]
report = ddspulse.dry_run(program)
problems = ddspulse.programs.problems_of(report, "problems")
seen["dry_run"] = [bool(report["ok"]), first(problems)]
with ddspulse.Board(clock_mhz=100.0) as board:
    try:
        board.load(program)
        seen["load"] = [True, None]
    except ddspulse.ProgramError as error:
        seen["load"] = [False, first(error.problems)]
print(json.dumps(seen))
"""


def built(row):
    data = b""
    for text, times in row["input"]:
        if text.startswith("$"):
            piece = TABLE["texts"][text[1:]].encode("utf-8")
        elif text.startswith("@"):
            piece = (SOURCE_DIR / text[1:]).read_bytes()
        else:
            piece = text.encode("utf-8")
        data += piece * times
    return data


def format_of(name):
    return next((f for f in ("json", "toml") if name.endswith("." + f)), "")


def limited():
    if LIMIT_MEMORY:
        resource.setrlimit(resource.RLIMIT_AS, (MEMORY_LIMIT, MEMORY_LIMIT))


def contents(folder):
    return {p.name: p.read_bytes() for p in folder.iterdir()}


PROGRAM_ROWS = [row for row in TABLE["rows"] if not row.get("trace")]


@pytest.mark.parametrize("row", PROGRAM_ROWS, ids=[row["name"] for row in PROGRAM_ROWS])
def test_each_hostile_program_is_refused_in_bounded_memory_and_time(row, tmp_path):
    user = tmp_path / "user"
    user.mkdir()
    name = "given-as-text" if row["file"] == "-" else row["file"]
    (user / name).write_bytes(built(row))
    before = contents(user)
    trace = tmp_path / "trace.txt"
    settings = {"KXIODRV_TRACE": str(trace), "HOSTILE_FILE": name,
                "HOSTILE_FORMAT": format_of(name)}
    done = run_python(FRONTS, env=settings, cwd=user, timeout=SECONDS_LIMIT, preexec_fn=limited)
    assert done.returncode == 0, done.stderr[-2000:]
    seen = json.loads(done.stdout)
    for front, (ok, first) in seen.items():
        assert ok == (row["status"] == 0), (front, first)
        if ok:
            continue
        message, line = first
        for word in row["words"]:
            assert word in message, (front, message)
        if row["line"] is not None:
            assert line == row["line"], (front, message)
            assert message.startswith(f"{name}:{row['line']}:"), (front, message)
    written = trace.read_text() if trace.exists() else ""
    assert ("kx_outp" in written) == (row["status"] == 0)
    assert contents(user) == before


# Prints what read_trace made of the trace named by HOSTILE_FILE.
TRACE = r"""
import json, os
import ddspulse
try:
    ddspulse.read_trace(os.environ["HOSTILE_FILE"], clock_mhz=100.0)
    print(json.dumps([True, None]))
except ddspulse.TraceError as error:
    print(json.dumps([False, str(error)]))
"""

TRACE_ROWS = [row for row in TABLE["rows"] if row.get("trace")]


@pytest.mark.skipif("DDSPULSE_DECODER_LIBRARY" not in os.environ,
                    reason="the decoder library is not built")
@pytest.mark.parametrize("row", TRACE_ROWS, ids=[row["name"] for row in TRACE_ROWS])
def test_each_hostile_trace_is_refused_in_bounded_memory_and_time(row, tmp_path):
    (tmp_path / row["file"]).write_bytes(built(row))
    before = contents(tmp_path)
    done = run_python(TRACE, env={"HOSTILE_FILE": row["file"]}, cwd=tmp_path,
                      timeout=SECONDS_LIMIT, preexec_fn=limited)
    assert done.returncode == 0, done.stderr[-2000:]
    decoded, message = json.loads(done.stdout)
    assert decoded == (row["status"] in (0, 1)), message
    for word in row["words"]:
        assert word in message, message
    if row["line"] is not None:
        assert f"{row['file']}:{row['line']}:" in message, message
    assert contents(tmp_path) == before

"""A failure injected at one write (the simulator's fail_at): DriverError carries the driver's
result, the operation and the memory and entry being written, and no write follows it."""

import os

import pytest

import ddspulse
from conftest import DEMO_SCRIPT, run_python, run_script, writes

# (write number in the demo's load, the operation, memory, entry)
FAILURES = [
    (1, "begin_load", None, None),
    (5, "load_frequency", "frequency_registers", 0),
    (12, "load_frequency", "frequency_registers", 1),
    (17, "load_phase", "phase_bank_a", 0),
    (37, "begin_load", None, None),
    (41, "load_instruction", "instructions", 0),
    (60, "load_instruction", "instructions", 1),
    (71, "end_load", None, None),
]


@pytest.mark.parametrize("write, operation, memory, entry", FAILURES)
def test_a_failed_write_of_the_demo_raises_with_its_result_and_place(tmp_path, write,
                                                                     operation, memory, entry):
    trace = tmp_path / "trace.txt"
    process = run_script(DEMO_SCRIPT, trace, {"KXIODRV_FAIL_AT": str(write),
                                              "KXIODRV_FAIL_VALUE": "5"})
    assert process.returncode == 1 and process.stdout == ""
    last = process.stderr.strip().splitlines()[-1]
    assert last.startswith(f"ddspulse.errors.DriverError: {operation}: a port write")
    assert "failed with the driver's result 5" in last
    made = writes(trace)
    assert len(made) == write and made[-1].endswith("-> 5")
    assert trace.read_text().endswith("CloseMorvix -> 0\n")


@pytest.mark.parametrize("write, operation, memory, entry", FAILURES)
def test_driver_error_carries_the_memory_and_entry(trace, write, operation, memory, entry):
    ddspulse.simulator.configure(trace=trace, fail_at=write, fail_value=-6)
    with pytest.raises(ddspulse.DriverError) as error:
        exec(DEMO_SCRIPT.read_text(), {})
    failed = error.value
    assert (failed.operation, failed.result, failed.memory, failed.entry) == \
        (operation, -6, memory, entry)
    assert len(writes(trace)) == write


OPEN_AND_SAY = """
import ddspulse
try:
    ddspulse.Board(clock_mhz=100.0).open()
except ddspulse.DriverError as error:
    print(error)
"""


# -3 from the simulator is its refusal for want of permission; from a driver that is not ours
# (the maker's) it is that driver's own code, whatever its maker means by it.
@pytest.mark.parametrize("driver, settings, said", [
    ("DDSPULSE_DRIVER_LIBRARY", {"KXIODRV_OPEN_RESULT": "-3"},
     "InitMorvix returned -3 (no permission for the ports (neither root nor CAP_SYS_RAWIO))"),
    ("DDSPULSE_FOREIGN_DRIVER", {}, "InitMorvix returned -3 (the driver's own code)"),
])
def test_a_refusal_has_our_meaning_only_from_our_driver(tmp_path, driver, settings, said):
    process = run_python(OPEN_AND_SAY, {"DDSPULSE_DRIVER_LIBRARY": os.environ[driver],
                                        "KXIODRV_TRACE": str(tmp_path / "trace.txt"), **settings})
    assert process.returncode == 0, process.stderr
    assert said in process.stdout

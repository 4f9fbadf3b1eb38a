"""A program's and a trace's waveform (VCD) from the decoder library, in this process: the bytes
ddspulse-load --check --vcd and ddspulse-inspect --format vcd write, in both forms, with the
package's own errors where it cannot be made."""

import os
import subprocess

import pytest

import ddspulse
from conftest import GOLDEN_TRACE, SOURCE_DIR

LOAD = os.environ["DDSPULSE_LOAD"]
INSPECT = os.environ["DDSPULSE_INSPECT"]
EXAMPLE = SOURCE_DIR / "examples" / "demo.toml"

FORMS = [(False, "--vcd", "vcd"), (True, "--vcd-bits", "vcd-bits")]


def tool_output(*arguments):
    return subprocess.run(arguments, check=True, capture_output=True, text=True).stdout


@pytest.mark.parametrize("bits, option, form", FORMS, ids=[f[2] for f in FORMS])
def test_a_programs_waveform_is_the_dry_runs(bits, option, form):
    vcd = ddspulse.read_program(EXAMPLE).vcd(bits=bits)
    assert vcd == tool_output(LOAD, "--check", option, "-", str(EXAMPLE))
    assert f"The instruction memory of {EXAMPLE}: 3 instructions" in vcd


@pytest.mark.parametrize("bits, option, form", FORMS, ids=[f[2] for f in FORMS])
def test_a_traces_waveform_is_the_tools(bits, option, form):
    trace = ddspulse.read_trace(GOLDEN_TRACE, clock_mhz=100.0)
    assert trace.vcd(bits=bits) == tool_output(INSPECT, "--clock-mhz", "100.0", "--format", form,
                                               str(GOLDEN_TRACE))


def test_a_program_object_is_titled_program_and_made_without_a_child_process(no_child_processes):
    program = ddspulse.Program(
        clock_mhz=62.5, frequency_registers=[31.25], phase_bank_a=[0.0], phase_bank_b=[0.0],
        instructions=[ddspulse.Instruction(
            frequency_register=0, phase_a_register=0, phase_b_register=0, channel_a=True,
            channel_b=False, flags=[3], opcode=0, length_ns=160.0)])
    vcd = program.vcd()
    assert "The instruction memory of program: 1 instruction," in vcd
    assert "$timescale 1 ns $end" in vcd
    assert vcd.endswith("#0\n$dumpvars\n1!\n0\"\n0#\n0$\n0%\n1&\n0'\n0(\n0)\n0*\n0+\n0,\n"
                        "b0 -\nb0 .\nb0 /\nb0 0\nr31.25 1\nr0 2\nr0 3\n$end\n#160\n")


def test_what_cannot_be_made_raises_the_packages_errors():
    with pytest.raises(ddspulse.ProgramError, match="board.clock_mhz"):
        ddspulse.Program(clock_mhz=-1.0).vcd()
    with pytest.raises(ddspulse.WrongType, match="bits: given 1 \\(int\\)"):
        ddspulse.read_program(EXAMPLE).vcd(bits=1)
    with pytest.raises(ddspulse.TraceError, match="--format vcd needs --clock-mhz"):
        ddspulse.read_trace(GOLDEN_TRACE).vcd()

"""simulator.configure: the simulator rereads its settings at each opening, so one process runs
one experiment after another, each with its own trace and faults."""

import os

import pytest

import ddspulse
from ddspulse import lowlevel
from conftest import writes


def one_halt():
    assert lowlevel.InitMorvix() == 0
    result = lowlevel.board_halt()
    lowlevel.CloseMorvix()
    return result


def test_each_opening_reads_the_settings_afresh(tmp_path):
    try:
        ddspulse.simulator.configure(trace=tmp_path / "first.txt", fail_at=1, fail_value=7)
        assert one_halt() == 7
        ddspulse.simulator.configure(trace=tmp_path / "second.txt")
        assert one_halt() == 0
    finally:
        ddspulse.simulator.configure()
    assert writes(tmp_path / "first.txt") == ["kx_outp 0x0340 0x00 -> 7"]
    assert writes(tmp_path / "second.txt") == ["kx_outp 0x0340 0x00 -> 0"]


def test_settings_left_out_are_removed(tmp_path):
    try:
        ddspulse.simulator.configure(trace=tmp_path / "t.txt", fail_at=3, fail_sticky=True,
                                     port_base=0x300)
        assert os.environ["KXIODRV_FAIL_STICKY"] == "1"
        assert os.environ["KXIODRV_PORT_BASE"] == "0x300"
        ddspulse.simulator.configure(status=5)
        assert ddspulse.simulator.settings() == {"status": "5"}
    finally:
        ddspulse.simulator.configure()
    assert not [v for v in os.environ if v.startswith("KXIODRV_")]


def test_an_unknown_setting_is_refused_and_changes_nothing():
    ddspulse.simulator.configure(status=3)
    try:
        with pytest.raises(TypeError, match="no simulator setting fail_on"):
            ddspulse.simulator.configure(fail_on=3)
        assert ddspulse.simulator.settings() == {"status": "3"}
    finally:
        ddspulse.simulator.configure()

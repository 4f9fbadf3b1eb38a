"""Child process of diagrams.program_svg: loads the program on standard input into the
simulator, whose trace KXIODRV_TRACE names. Usage: python -m ddspulse._load_into_simulator
FORMAT SOURCE_NAME.

Before any write it makes sure that the driver is the simulator: the simulator has created
the trace at InitMorvix; a driver that has not (the port-I/O driver) is closed untouched."""

import os
import sys

import ddspulse


def main(format, source_name):
    program = ddspulse.ProgramFile(sys.stdin.read(), source_name, format or None)
    board_settings = ddspulse.dry_run(program)["board"]
    board = ddspulse.Board(clock_mhz=board_settings["clock_mhz"],
                           port_base=board_settings["port_base"])
    with board:
        if not os.path.exists(os.environ["KXIODRV_TRACE"]):
            sys.exit("the driver library found is not the board simulator (it wrote no "
                     f"trace); set {'DDSPULSE_SIMULATOR_LIBRARY'} to the simulator's "
                     "libkxiodrv.so.1")
        board.load(program)


if __name__ == "__main__":
    main(*sys.argv[1:3])

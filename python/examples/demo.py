"""The demonstration's configuration, loaded from Python: the same writes as the C demo, and
the same status line."""
import ddspulse
from ddspulse import TARGET_FREQUENCY, TARGET_INSTRUCTIONS, TARGET_PHASE_A, TARGET_PHASE_B

with ddspulse.Board(clock_mhz=100.0) as board:
    board.begin_load(TARGET_FREQUENCY)
    board.load_frequency(6.25)
    board.load_frequency(6.25)
    for bank, degrees in ((TARGET_PHASE_A, 90.0), (TARGET_PHASE_B, 180.0)):
        board.begin_load(bank)
        board.load_phase(0.0)
        board.load_phase(degrees)
    board.begin_load(TARGET_INSTRUCTIONS)
    first = board.load_instruction(0, 1, True, 0, True, flags=0x1FF, opcode=0, length_ns=1e9)
    board.load_instruction(0, 1, False, 0, False, flags=0, opcode=8, length_ns=1e9)
    board.load_instruction(0, 1, True, 0, True, flags=0, opcode=6, data=first, length_ns=1e9)
    board.end_load()
    print(f"status: {board.read_status()}")

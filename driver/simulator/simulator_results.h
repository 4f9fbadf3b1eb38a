// What the simulator's four operations return when they refuse: the port-I/O driver's codes,
// so that a program tested here meets the same results on the real board.
#ifndef KXIODRV_SIMULATOR_RESULTS_H
#define KXIODRV_SIMULATOR_RESULTS_H

namespace kxiodrv_sim {

constexpr int kDone = 0;
// Not open (before InitMorvix, after CloseMorvix), a rejected setting, or a trace that could
// not be written.
constexpr int kNotOpen = -1;
constexpr int kOutsideBoard = -2;  // a port outside the board's eight
constexpr int kBadPortBase = -4;   // InitMorvix: KXIODRV_PORT_BASE not accepted
constexpr int kNotAByte = -6;      // kx_outp: a value outside 0 to 255
constexpr int kOtherThread = -7;   // a call from another thread than the opener
constexpr int kBoardHeld = -8;     // InitMorvix: another process writes the trace

}  // namespace kxiodrv_sim

#endif

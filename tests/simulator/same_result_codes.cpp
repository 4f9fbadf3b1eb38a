// The simulator refuses with the port-I/O driver's own codes: a program that handles one
// driver's results handles the other's. Checked when this file compiles.
#include "kxiodrv_portio.h"
#include "simulator_results.h"

static_assert(kxiodrv_sim::kNotOpen == KXIODRV_PORTIO_NOT_OPEN);
static_assert(kxiodrv_sim::kOutsideBoard == KXIODRV_PORTIO_OUTSIDE_BOARD);
static_assert(kxiodrv_sim::kBadPortBase == KXIODRV_PORTIO_BAD_PORT_BASE);
static_assert(kxiodrv_sim::kNotAByte == KXIODRV_PORTIO_NOT_A_BYTE);
static_assert(kxiodrv_sim::kOtherThread == KXIODRV_PORTIO_OTHER_THREAD);
static_assert(kxiodrv_sim::kBoardHeld == KXIODRV_PORTIO_BOARD_HELD);

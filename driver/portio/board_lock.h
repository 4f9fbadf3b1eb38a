// One process at a time drives a port: while the driver is open, its process holds the board's
// eight ports in the machine's one lock file for the port space, so that a board whose ports
// overlap these is refused too. The file and its folder belong to root or to the driving user,
// so that no user who may not drive the board can hold it or stop others from doing so.
#ifndef KXIODRV_PORTIO_BOARD_LOCK_H
#define KXIODRV_PORTIO_BOARD_LOCK_H

namespace kxiodrv_portio {

// Claims the board at base for this process. 0, or KXIODRV_PORTIO_BOARD_HELD after one line on
// standard error naming the process that holds it, or what is wrong with the lock file or
// its folder.
int claim_board(unsigned base);

// Lets go of the board. In a forked child, which never holds its parent's lock, closes only
// the child's copy of the file.
void release_board();

}  // namespace kxiodrv_portio

#endif

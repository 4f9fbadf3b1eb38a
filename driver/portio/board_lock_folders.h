// Where the board's lock files go: machine-wide, so that every process of every user that
// drives a board meets the same file for it.
#ifndef KXIODRV_PORTIO_BOARD_LOCK_FOLDERS_H
#define KXIODRV_PORTIO_BOARD_LOCK_FOLDERS_H

namespace kxiodrv_portio {

// The folders in the order tried, ending in nullptr: the first that exists is the one.
const char* const* board_lock_folders();

}  // namespace kxiodrv_portio

#endif

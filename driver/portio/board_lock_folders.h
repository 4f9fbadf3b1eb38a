// Where the lock folder goes: machine-wide, so that every process of every user that drives a
// board meets the same lock file.
#ifndef KXIODRV_PORTIO_BOARD_LOCK_FOLDERS_H
#define KXIODRV_PORTIO_BOARD_LOCK_FOLDERS_H

namespace kxiodrv_portio {

// The folders in the order tried, ending in nullptr: the first that exists is the one.
const char* const* board_lock_folders();

}  // namespace kxiodrv_portio

#endif

/*
 * Offers /run/lock, then /tmp, as the parent of the lock folder.
 */
#include "board_lock_folders.h"

namespace kxiodrv_portio {

const char* const* board_lock_folders() {
    static const char* const folders[] = {"/run/lock", "/tmp", nullptr};
    return folders;
}

}  // namespace kxiodrv_portio

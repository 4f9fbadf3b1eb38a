// The version of the library that a program has linked or loaded.
#include "ddspulse/board.h"

extern "C" int board_library_version(void) {
    return DDSPULSE_VERSION_NUMBER;
}

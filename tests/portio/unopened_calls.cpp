// Calls the built port-I/O driver without opening it, and prints each result. It never calls
// InitMorvix, so on this machine it cannot reach the bus whatever its privileges; a call that
// tried the port instructions without a grant would kill it.
#include <cstdio>

#include "kxiodrv.h"

int main() {
    std::printf("kx_outp 0x340 0x11 -> %d\n", kx_outp(0x340, 0x11));
    std::printf("kx_outp 0x348 0x00 -> %d\n", kx_outp(0x348, 0x00));
    std::printf("kx_inp 0x340 -> %d\n", kx_inp(0x340));
    std::printf("CloseMorvix -> %d\n", CloseMorvix());
    return 0;
}

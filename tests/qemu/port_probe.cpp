// Calls the driver directly in the emulated PC, where the board library never would: before
// it is opened, at ports just outside the board, and after it is closed. Prints each result.
#include <cstdio>

#include "kxiodrv.h"

namespace {

void show(const char* call, int result) {
    std::printf("%s -> %d\n", call, result);
}

}  // namespace

int main() {
    show("kx_outp 0x340 0x11 before InitMorvix", kx_outp(0x340, 0x11));
    show("kx_inp 0x340 before InitMorvix", kx_inp(0x340));
    show("InitMorvix", InitMorvix());
    show("kx_outp 0x33f 0x22", kx_outp(0x33f, 0x22));
    show("kx_outp 0x348 0x33", kx_outp(0x348, 0x33));
    show("kx_inp 0x348", kx_inp(0x348));
    show("kx_outp 0x347 0x44", kx_outp(0x347, 0x44));
    show("kx_inp 0x347", kx_inp(0x347));
    show("CloseMorvix", CloseMorvix());
    show("kx_outp 0x340 0x55 after CloseMorvix", kx_outp(0x340, 0x55));
    return 0;
}

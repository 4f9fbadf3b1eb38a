// Calls the driver directly in the emulated PC, where the board library never would: before
// it is opened, at ports just outside the board, from a thread that did not open it, and after
// it is closed. Prints each result.
#include <cstdio>
#include <future>
#include <thread>

#include "kxiodrv.h"

namespace {

void show(const char* call, int result) {
    std::printf("%s -> %d\n", call, result);
}

}  // namespace

int main() {
    show("kx_outp 0x340 0x11 before InitMorvix", kx_outp(0x340, 0x11));
    show("kx_inp 0x340 before InitMorvix", kx_inp(0x340));

    // Started before InitMorvix, so the kernel's grant does not reach it: an out instruction
    // there would kill the process.
    std::promise<void> opened;
    std::future<void> open_seen = opened.get_future();
    int from_other_thread = 0;
    std::thread other([&] {
        open_seen.wait();
        from_other_thread = kx_outp(0x340, 0x66);
    });

    show("InitMorvix", InitMorvix());
    show("kx_outp 0x33f 0x22", kx_outp(0x33f, 0x22));
    show("kx_outp 0x348 0x33", kx_outp(0x348, 0x33));
    show("kx_inp 0x348", kx_inp(0x348));
    opened.set_value();
    other.join();
    show("kx_outp 0x340 0x66 from another thread", from_other_thread);
    show("kx_outp 0x347 0x44", kx_outp(0x347, 0x44));
    show("kx_inp 0x347", kx_inp(0x347));
    show("CloseMorvix", CloseMorvix());
    show("kx_outp 0x340 0x55 after CloseMorvix", kx_outp(0x340, 0x55));
    return 0;
}

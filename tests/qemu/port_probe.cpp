// Calls the driver directly in the emulated PC, where the board library never would: before
// it is opened, at ports just outside the board, from a thread that did not open it, in a child
// made by fork, and after it is closed. Prints each result.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <future>
#include <thread>

#include "kxiodrv.h"

namespace {

void show(const char* call, int result) {
    std::printf("%s -> %d\n", call, result);
}

// A child made by fork holds none of its parent's ports: it finds the driver closed, and the
// board its parent holds is refused to it, so none of its writes reach the board.
void in_a_forked_child() {
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        show("child: kx_outp 0x346 0x45 before its InitMorvix", kx_outp(0x346, 0x45));
        show("child: InitMorvix", InitMorvix());
        show("child: kx_outp 0x346 0x46", kx_outp(0x346, 0x46));
        show("child: CloseMorvix", CloseMorvix());
        std::fflush(stdout);
        _exit(0);
    }
    int status = 1;
    waitpid(child, &status, 0);
    show("child exit status", status);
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
    in_a_forked_child();
    show("kx_outp 0x347 0x44", kx_outp(0x347, 0x44));
    show("kx_inp 0x347", kx_inp(0x347));
    show("CloseMorvix", CloseMorvix());
    show("kx_outp 0x340 0x55 after CloseMorvix", kx_outp(0x340, 0x55));
    return 0;
}

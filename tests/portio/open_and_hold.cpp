// Opens the built port-I/O driver, prints the result, and with GO_FILE holds it open until
// that file exists (at most a minute); then closes it and prints that result. Never reaches a
// port: run it with ioperm stood in for (grant_ioperm.c).
// Usage: open_and_hold [GO_FILE]
#include <time.h>
#include <unistd.h>

#include <cstdio>

#include "kxiodrv.h"

namespace {

void wait_for_file(const char* path) {
    const timespec pause = {0, 10 * 1000 * 1000};
    for (int i = 0; i < 6000 && access(path, F_OK) != 0; ++i) nanosleep(&pause, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    int opened = InitMorvix();
    std::printf("InitMorvix -> %d\n", opened);
    std::fflush(stdout);
    if (opened == 0 && argc > 1) wait_for_file(argv[1]);
    std::printf("CloseMorvix -> %d\n", CloseMorvix());
    return 0;
}

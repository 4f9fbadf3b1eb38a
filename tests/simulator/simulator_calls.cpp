// Makes the simulator calls named on its command line, in order, and prints each result on a
// line of its own: a process whose first call is the test's to choose.
// Usage: simulator_calls CALL... where CALL is open, close, in:PORT or out:PORT:VALUE, or
// streams: a line written straight to each standard stream, as a tool's messages would be
// (its result the number of streams that took it); wait:FILE: waits until FILE exists (at most
// a minute; its result 0 once it does); peek: the trace (KXIODRV_TRACE) opened, read and
// closed, as a program reading its own trace would (its result the bytes read).
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kxiodrv.h"

namespace {

PortAddress port_of(const char* text) {
    return static_cast<PortAddress>(std::strtol(text, nullptr, 0));
}

int write_to_standard_streams() {
    int taken = 0;
    for (int fd = 0; fd <= 2; ++fd) {
        char line[] = "simulator_calls: a message on standard stream N\n";
        line[sizeof line - 3] = static_cast<char>('0' + fd);
        if (write(fd, line, sizeof line - 1) > 0) ++taken;
    }
    return taken;
}

int wait_for_file(const char* path) {
    const timespec pause = {0, 10 * 1000 * 1000};
    for (int i = 0; i < 6000; ++i) {
        if (access(path, F_OK) == 0) return 0;
        nanosleep(&pause, nullptr);
    }
    return 1;
}

int peek_at_the_trace() {
    const char* path = std::getenv("KXIODRV_TRACE");
    int fd = path != nullptr ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0) return -1;
    char text[4096];
    int got = static_cast<int>(read(fd, text, sizeof text));
    close(fd);
    return got;
}

bool run(const char* call, int* result) {
    if (std::strcmp(call, "open") == 0) {
        *result = InitMorvix();
    } else if (std::strcmp(call, "streams") == 0) {
        *result = write_to_standard_streams();
    } else if (std::strcmp(call, "peek") == 0) {
        *result = peek_at_the_trace();
    } else if (std::strncmp(call, "wait:", 5) == 0) {
        *result = wait_for_file(call + 5);
    } else if (std::strcmp(call, "close") == 0) {
        *result = CloseMorvix();
    } else if (std::strncmp(call, "in:", 3) == 0) {
        *result = kx_inp(port_of(call + 3));
    } else if (std::strncmp(call, "out:", 4) == 0 && std::strchr(call + 4, ':') != nullptr) {
        *result =
            kx_outp(port_of(call + 4),
                    static_cast<int>(std::strtol(std::strchr(call + 4, ':') + 1, nullptr, 0)));
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        int result = 0;
        if (!run(argv[i], &result)) {
            std::fprintf(stderr, "simulator_calls: unknown call %s\n", argv[i]);
            return 2;
        }
        std::printf("%d\n", result);
        std::fflush(stdout);  // so that a test sees how far a waiting process has come
    }
    return 0;
}

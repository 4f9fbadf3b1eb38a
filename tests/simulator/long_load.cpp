// Loads pulse instructions through the board library against the simulator, and after each
// one that returned writes how many have, in a fixed width, over the start of the progress
// file. Leaves without closing the simulator, as a killed program would. With PAUSE_AT, waits
// after that many instructions until GO_FILE exists (at most a minute), then goes on.
// Usage: long_load COUNT PROGRESS_FILE [PAUSE_AT GO_FILE]
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "ddspulse/board.h"

namespace {

bool report_progress(int file, long returned) {
    char text[24];
    int length = std::snprintf(text, sizeof text, "%020ld\n", returned);
    return pwrite(file, text, static_cast<size_t>(length), 0) == length;
}

// Fields that change from one instruction to the next, so that a line out of place shows.
int load_instruction(long i) {
    int reg = static_cast<int>(i % 16);
    return board_load_instruction(reg, (reg + 1) % 16, 1, (reg + 2) % 16, static_cast<int>(i % 2),
                                  static_cast<int>(i % 1024), 0, 0,
                                  1000.0 + static_cast<double>(i % 97) * 10.0);
}

bool wait_for_file(const char* path) {
    const timespec pause = {0, 10 * 1000 * 1000};
    for (int i = 0; i < 6000; ++i) {
        if (access(path, F_OK) == 0) return true;
        nanosleep(&pause, nullptr);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: long_load COUNT PROGRESS_FILE [PAUSE_AT GO_FILE]\n");
        return 2;
    }
    long count = std::strtol(argv[1], nullptr, 10);
    long pause_at = argc == 5 ? std::strtol(argv[3], nullptr, 10) : -1;
    int progress = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (progress < 0 || !report_progress(progress, 0)) return 1;
    if (InitMorvix() != 0) return 1;
    board_set_clock_mhz(100.0);
    if (board_begin_load(TARGET_INSTRUCTIONS) != 0) return 1;
    for (long i = 0; i < count; ++i) {
        if (i == pause_at && !wait_for_file(argv[4])) return 3;
        if (load_instruction(i) < 0 || !report_progress(progress, i + 1)) return 1;
    }
    std::_Exit(0);
}

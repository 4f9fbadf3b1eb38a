// A driver that does nothing and succeeds: what is left of a port write is the call itself.
#include "null_driver.h"

#include <cstddef>

namespace {

// Room for more than any checked operation writes; writes past it are counted, not kept.
constexpr std::size_t kRoom = 256;

bool keeping = false;
BusWrite kept[kRoom];
std::size_t kept_count = 0;

}  // namespace

namespace null_driver {

void start_keeping() {
    kept_count = 0;
    keeping = true;
}

std::vector<BusWrite> stop_keeping() {
    keeping = false;
    std::vector<BusWrite> writes(kept, kept + (kept_count < kRoom ? kept_count : kRoom));
    // More writes than room: the missing ones show as writes that differ.
    writes.resize(kept_count, BusWrite{0, -1});
    return writes;
}

}  // namespace null_driver

extern "C" {

int InitMorvix(void) {
    return 0;
}

int CloseMorvix(void) {
    return 0;
}

// While not keeping, one test of a flag and no stack frame.
int kx_outp(PortAddress port, int value) {
    if (keeping) {
        if (kept_count < kRoom) kept[kept_count] = {port, value};
        ++kept_count;
    }
    return 0;
}

int kx_inp(PortAddress) {
    return 0;
}

}  // extern "C"

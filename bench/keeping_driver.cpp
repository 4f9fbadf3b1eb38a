/*
 * Appends each kx_outp call to one list, which take_writes hands over and leaves empty, so
 * successive takes never overlap; the other driver calls return 0.
 */
#include "keeping_driver.h"

#include <utility>

namespace {

std::vector<BusWrite> kept;

}  // namespace

namespace keeping_driver {

std::vector<BusWrite> take_writes() {
    return std::exchange(kept, {});
}

}  // namespace keeping_driver

extern "C" {

int InitMorvix(void) {
    return 0;
}

int CloseMorvix(void) {
    return 0;
}

int kx_outp(PortAddress port, int value) {
    kept.push_back({port, value});
    return 0;
}

int kx_inp(PortAddress) {
    return 0;
}

}  // extern "C"

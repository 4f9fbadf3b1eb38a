// Makes simulator calls with values outside a byte, then leaves without flushing any stream
// or closing the simulator, as a crashing program would.
#include <climits>
#include <cstdlib>

#include "kxiodrv.h"

int main() {
    InitMorvix();
    kx_outp(0x340, 256);
    kx_outp(0x341, -1);
    kx_outp(0x342, INT_MIN);
    kx_inp(0x345);
    std::_Exit(0);
}

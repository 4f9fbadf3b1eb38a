// A driver that does nothing and succeeds: what is left of a port write is the call itself.
#include "kxiodrv.h"

extern "C" {

int InitMorvix(void) {
    return 0;
}

int CloseMorvix(void) {
    return 0;
}

int kx_outp(PortAddress, int) {
    return 0;
}

int kx_inp(PortAddress) {
    return 0;
}

}  // extern "C"

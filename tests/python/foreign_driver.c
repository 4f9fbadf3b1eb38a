/* A driver that is neither the simulator nor the port-I/O driver, under the driver's soname, as
 * the maker's would be: its InitMorvix refuses with -3, a code that means "no permission for
 * the ports" only from our drivers. */
#define KXIODRV_BUILDING_DRIVER
#include "kxiodrv.h"

int InitMorvix(void) {
    return -3;
}
int CloseMorvix(void) {
    return 0;
}
int kx_outp(PortAddress port, int value) {
    (void)port;
    (void)value;
    return 0;
}
int kx_inp(PortAddress port) {
    (void)port;
    return 0;
}

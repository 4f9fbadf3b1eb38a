/* A KXIODRV.dll that is not the simulator: the driver's four operations and nothing else. Its
 * InitMorvix refuses with -3, which means "no permission for the ports" only from our drivers. */
#define KXIODRV_BUILDING_DRIVER
#include "kxiodrv.h"

int KXIODRV_CALL InitMorvix(void) {
    return -3;
}
int KXIODRV_CALL CloseMorvix(void) {
    return 0;
}
int KXIODRV_CALL kx_outp(PortAddress port, int value) {
    (void)port;
    (void)value;
    return 0;
}
int KXIODRV_CALL kx_inp(PortAddress port) {
    (void)port;
    return 0;
}

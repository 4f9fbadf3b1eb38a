/* What the port-I/O driver's four operations return when they refuse or fail: the codes of
 * result_codes.h, each naming one cause, and when this driver returns each. 0 is success. */
#ifndef KXIODRV_PORTIO_H
#define KXIODRV_PORTIO_H

#include "ddspulse/result_codes.h"

/* KXIODRV_PORTIO_NOT_OPEN: kx_outp, kx_inp or CloseMorvix without a successful InitMorvix before it
 * (or after CloseMorvix). Nothing was sent to the bus. */

/* KXIODRV_PORTIO_OUTSIDE_BOARD: kx_outp or kx_inp for a port outside the board's eight. Nothing was
 * sent to the bus. */

/* KXIODRV_PORTIO_NO_PERMISSION: InitMorvix: the kernel refused the board's ports (EPERM): the
 * program runs neither as root nor with CAP_SYS_RAWIO. */

/* KXIODRV_PORTIO_BAD_PORT_BASE: InitMorvix: KXIODRV_PORT_BASE holds a value that is not accepted.
 */

/* KXIODRV_PORTIO_PORTS_UNAVAILABLE: InitMorvix or CloseMorvix: the kernel failed to grant or take
 * back the ports for another reason than permission. After CloseMorvix the driver is closed all the
 * same (later calls get KXIODRV_PORTIO_NOT_OPEN, and InitMorvix may open it again), but the kernel
 * may still let the thread that held the driver reach the eight ports until that thread ends. */

/* KXIODRV_PORTIO_NOT_A_BYTE: kx_outp with a value outside 0 to 255. Nothing was sent to the bus. */

/* KXIODRV_PORTIO_OTHER_THREAD: Any call from a thread other than the one whose InitMorvix opened
 * the driver: the kernel granted the ports to that thread alone. Nothing was sent to the bus, and
 * the driver stays open for its thread. A child made by fork is not another thread: it starts with
 * the driver closed, and may open it once its parent has let go of the board (else
 * KXIODRV_PORTIO_BOARD_HELD). */

/* KXIODRV_PORTIO_BOARD_HELD: InitMorvix: another process holds the board (its eight ports) open, or
 * the lock file that says so cannot be used; a message on standard error names the holder's process
 * id or the lock file's fault. Nothing was sent to the bus. The simulator returns it when another
 * process writes its trace file. */

#endif

/* Preloaded into a program to stand for a kernel that refuses it the I/O ports for want of
 * permission, as it refuses a user without CAP_SYS_RAWIO. It never grants anything. */
#include <errno.h>

int ioperm(unsigned long from, unsigned long num, int turn_on) {
    (void)from;
    (void)num;
    (void)turn_on;
    errno = EPERM;
    return -1;
}

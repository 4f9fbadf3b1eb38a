/* The least a shared library can be: one function. The bare program's start loads it, as the
 * demonstration's start loads the driver library. */
int trivial_status(void) {
    return 0;
}

/* Preloaded into a program to stand for a kernel that grants it the I/O ports, without
 * granting anything: the driver believes it holds them. Only for programs that open and close
 * the driver and never reach a port, which without a real grant would kill them. */
int ioperm(unsigned long from, unsigned long num, int turn_on) {
    (void)from;
    (void)num;
    (void)turn_on;
    return 0;
}

/* The start-up floor: a C program that calls one function of a trivial shared library and
 * prints a status line, as the demonstration does. */
#include <stdio.h>

int trivial_status(void);

int main(void) {
    printf("status: %d\n", trivial_status());
    return 0;
}

/* The board's facts that programs in C and C++ name: its ports, its registers and its memories.
 * Plain C, with nothing to link: the drivers, the board library and the tools all take these. */
#ifndef DDSPULSE_BOARD_FACTS_H
#define DDSPULSE_BOARD_FACTS_H

/* The board answers at eight consecutive I/O ports from its port base, which is 0x340 unless
 * set otherwise. */
#define DDSPULSE_BOARD_PORTS 8
#define DDSPULSE_DEFAULT_PORT_BASE 0x340
/* The same base as text, "0x340", for messages and help. */
#define DDSPULSE_FACT_TEXT_(fact) #fact
#define DDSPULSE_FACT_TEXT(fact) DDSPULSE_FACT_TEXT_(fact)
#define DDSPULSE_DEFAULT_PORT_BASE_TEXT DDSPULSE_FACT_TEXT(DDSPULSE_DEFAULT_PORT_BASE)

/* The clock a DDS board can have, in MHz: far wider than any board's, and narrow enough that
 * every time and frequency derived from it stays finite. The program check, the tools and the
 * Python package refuse any other. A clock or a frequency above DDSPULSE_LIKELY_HZ_ABOVE_MHZ
 * was most likely written in Hz, and is warned of. */
#define DDSPULSE_LEAST_CLOCK_MHZ 0.001
#define DDSPULSE_MOST_CLOCK_MHZ 1000000
#define DDSPULSE_LIKELY_HZ_ABOVE_MHZ 1000

#ifdef __cplusplus
extern "C" {
#endif

/* Register offsets from the port base. Offset 5 is never accessed. */
enum {
    REG_STATUS = 0, /* read by board_read_status */
    REG_RESET = 0,
    REG_RUN = 1,
    REG_WORD_BYTES = 2,
    REG_TARGET = 3,
    REG_LOAD_ADDRESS = 4,
    REG_DATA = 6,
    REG_LOAD_END = 7
};

/* The board's four memories, as passed to board_begin_load. */
enum { TARGET_INSTRUCTIONS = 0, TARGET_FREQUENCY = 1, TARGET_PHASE_A = 2, TARGET_PHASE_B = 3 };

#ifdef __cplusplus
}
#endif

#endif

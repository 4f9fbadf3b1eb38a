#include <stdio.h>

#include "ddspulse/decoder.h"

static int to_stream(void* stream, const char* bytes, size_t length) {
    return fwrite(bytes, 1, length, (FILE*)stream) == length ? 0 : 1;
}

static int message_line(void* stream, const char* bytes, size_t length) {
    return fprintf((FILE*)stream, "%.*s\n", (int)length, bytes) < 0;
}

/* The listing of the trace named on the command line, at a 100 MHz clock. */
int main(int argc, char** argv) {
    const char* const options[] = {"clock-mhz", "100", NULL};
    if (argc != 2) return 2;
    return ddspulse_decoder_trace(argv[1], "listing", options, to_stream, stdout, message_line,
                                  stderr);
}

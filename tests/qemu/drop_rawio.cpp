// Runs a program as root but without CAP_SYS_RAWIO: the capability leaves the bounding set,
// so the program started next cannot hold it.
// Usage: drop_rawio PROGRAM [ARGUMENTS...]
#include <linux/capability.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: drop_rawio PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    if (prctl(PR_CAPBSET_DROP, CAP_SYS_RAWIO, 0, 0, 0) != 0 ||
        prctl(PR_CAPBSET_READ, CAP_SYS_RAWIO, 0, 0, 0) != 0) {
        std::perror("drop_rawio: CAP_SYS_RAWIO stays in the bounding set");
        return 2;
    }
    execv(argv[1], argv + 1);
    std::perror("drop_rawio: exec");
    return 2;
}

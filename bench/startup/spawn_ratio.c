/* Starts two programs in turn, ROUNDS times each (fork, exec, wait), with their output sent to
 * /dev/null, and prints the median time of a whole process of each and their ratio. Each round
 * starts them in the other order, so that neither always runs first. A program that does not
 * exit with status 0 ends the run with a message.
 *
 *   spawn_ratio ROUNDS PROGRAM [ARGUMENT...] -- BASELINE [ARGUMENT...]
 */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_us(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

/* One whole process of argv[0]: its time in microseconds, or -1 after a message. */
static double run_once(char* const argv[], int null_fd) {
    double start = now_us();
    pid_t pid = fork();
    if (pid < 0) {
        fprintf(stderr, "spawn_ratio: fork: %s\n", strerror(errno));
        return -1;
    }
    if (pid == 0) {
        dup2(null_fd, STDOUT_FILENO);
        dup2(null_fd, STDERR_FILENO);
        execv(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            fprintf(stderr, "spawn_ratio: waitpid: %s\n", strerror(errno));
            return -1;
        }
    }
    double elapsed = now_us() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "spawn_ratio: %s did not exit with status 0 (wait status %d)\n", argv[0],
                status);
        return -1;
    }
    return elapsed;
}

static int compare_doubles(const void* a, const void* b) {
    double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

static double median(double* values, int n) {
    qsort(values, (size_t)n, sizeof *values, compare_doubles);
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

static int usage(void) {
    fprintf(stderr, "usage: spawn_ratio ROUNDS PROGRAM [ARGUMENT...] -- BASELINE [ARGUMENT...]\n"
                    "  ROUNDS: 1 to 100000\n");
    return 2;
}

int main(int argc, char** argv) {
    if (argc < 5) return usage();
    char* end = NULL;
    long rounds = strtol(argv[1], &end, 10);
    if (*argv[1] == '\0' || *end != '\0' || rounds < 1 || rounds > 100000) return usage();
    int split = 2;
    while (split < argc && strcmp(argv[split], "--") != 0) ++split;
    if (split == 2 || split >= argc - 1) return usage();
    argv[split] = NULL;
    char** program = argv + 2;
    char** baseline = argv + split + 1;

    int null_fd = open("/dev/null", O_WRONLY);
    double* program_us = malloc((size_t)rounds * sizeof(double));
    double* baseline_us = malloc((size_t)rounds * sizeof(double));
    if (null_fd < 0 || !program_us || !baseline_us) {
        fprintf(stderr, "spawn_ratio: cannot set up: %s\n", strerror(errno));
        return 1;
    }
    for (long i = 0; i < rounds; ++i) {
        int program_first = i % 2 == 0;
        double a = run_once(program_first ? program : baseline, null_fd);
        double b = a < 0 ? -1 : run_once(program_first ? baseline : program, null_fd);
        if (a < 0 || b < 0) return 1;
        program_us[i] = program_first ? a : b;
        baseline_us[i] = program_first ? b : a;
    }
    double p = median(program_us, (int)rounds);
    double q = median(baseline_us, (int)rounds);
    printf("%s: median %.1f us; %s: median %.1f us; ratio %.3f (%ld rounds)\n", program[0], p,
           baseline[0], q, p / q, rounds);
    free(program_us);
    free(baseline_us);
    return 0;
}

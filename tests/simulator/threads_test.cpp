// The simulator and threads (which thread is served is the drivers' contract): trace lines of
// calls made at the same time stay whole; a forked child may open on its own.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "simulator_fixture.h"

namespace simulator_test {
namespace {

using ThreadTest = SimulatorTest;

// Two threads writing at once; each line in the trace is one of the two they make.
void expect_whole_lines(const std::vector<std::string>& lines, const std::string& first,
                        const std::string& second, long count_each) {
    std::map<std::string, long> seen;
    for (const std::string& line : lines) ++seen[line];
    EXPECT_EQ(seen[first], count_each);
    EXPECT_EQ(seen[second], count_each);
    seen.erase(first);
    seen.erase(second);
    for (const auto& [line, count] : seen) {
        EXPECT_TRUE(line == "InitMorvix -> 0" || line == "CloseMorvix -> 0")
            << count << " x '" << line << "'";
    }
}

constexpr long kCallsEach = 200000;

// Runs `here` on this thread and `there` on another, starting at the same moment.
template <typename Here, typename There>
void at_once(Here here, There there) {
    std::atomic<int> ready{0};
    auto when_both_ready = [&ready] {
        ++ready;
        while (ready.load() < 2) {
        }
    };
    std::thread other([&] {
        when_both_ready();
        there();
    });
    when_both_ready();
    here();
    other.join();
}

auto writes(PortAddress port, int value, int expected) {
    return [port, value, expected] {
        for (long i = 0; i < kCallsEach; ++i) {
            if (kx_outp(port, value) != expected) return;
        }
    };
}

TEST_F(ThreadTest, LinesOfTwoWritingThreadsNeverInterleave) {
    set("KXIODRV_LENIENT", "1");
    ASSERT_EQ(InitMorvix(), 0);
    at_once(writes(0x346, 0x20, 0), writes(0x347, 0x7f, 0));
    ASSERT_EQ(CloseMorvix(), 0);
    expect_whole_lines(read_lines(trace_), "kx_outp 0x0346 0x20 -> 0", "kx_outp 0x0347 0x7f -> 0",
                       kCallsEach);
}

TEST_F(ThreadTest, LinesOfTheOpenerAndARefusedThreadNeverInterleave) {
    ASSERT_EQ(InitMorvix(), 0);
    at_once(writes(0x346, 0x02, 0), writes(0x340, 0x01, -7));
    ASSERT_EQ(CloseMorvix(), 0);
    expect_whole_lines(read_lines(trace_), "kx_outp 0x0340 0x01 -> -7", "kx_outp 0x0346 0x02 -> 0",
                       kCallsEach);
}

// Advice to a standard error that nobody reads (a pipe whose reader has gone) is lost, and the
// caller gets its result: the refusal never kills a program that has SIGPIPE's default.
TEST_F(ThreadTest, AdviceToAStandardErrorNobodyReadsNeverKillsTheCaller) {
    const std::string child_trace = path("child.txt");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int ends[2];
        if (signal(SIGPIPE, SIG_DFL) == SIG_ERR || pipe(ends) != 0) _exit(1);
        if (close(ends[0]) != 0 || dup2(ends[1], 2) != 2) _exit(1);
        setenv("KXIODRV_TRACE", child_trace.c_str(), 1);
        if (InitMorvix() != 0) _exit(2);
        if (kx_outp(0x300, 0x01) != -2) _exit(3);  // outside the board: advice
        if (CloseMorvix() != 0 || kx_outp(0x340, 0x01) != -1) _exit(4);  // closed: advice
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The child's results, as its exit status: 0 when they are all as expected.
int child_calls(const std::string& child_trace, int open_result) {
    // The child's standard error, where a refusal of its first call must say nothing: the
    // driver is its parent's, not one the child forgot to open.
    std::string told = child_trace + ".err";
    int err = open(told.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || dup2(err, 2) != 2) return 6;
    if (kx_outp(0x340, 0x01) != -1) return 1;  // the parent's open is not the child's
    struct stat written;
    if (fstat(2, &written) != 0 || written.st_size != 0) return 5;
    setenv("KXIODRV_TRACE", child_trace.c_str(), 1);
    if (InitMorvix() != open_result) return 2;
    int later = open_result == 0 ? 0 : -1;
    if (kx_outp(0x340, 0x02) != later) return 3;
    return CloseMorvix() == later ? 0 : 4;
}

// The parent's trace is the parent's board: the child opens with a trace of its own, and is
// refused the parent's.
TEST_F(ThreadTest, AForkedChildOpensOnItsOwnAndLeavesItsParentsTraceAlone) {
    const std::string child_trace = path("child.txt");
    const struct {
        const char* what;
        std::string trace;
        int open_result;
        std::vector<std::string> child_lines;  // in child.txt
    } cases[] = {
        {"a trace of its own",
         child_trace,
         0,
         {"InitMorvix -> 0", "kx_outp 0x0340 0x02 -> 0", "CloseMorvix -> 0"}},
        {"its parent's trace", trace_, -8, {}},
    };
    for (const auto& c : cases) {
        std::remove(child_trace.c_str());
        ASSERT_EQ(InitMorvix(), 0) << c.what;
        ASSERT_EQ(kx_outp(0x341, 0x10), 0) << c.what;
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) _exit(child_calls(c.trace, c.open_result));
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << c.what
            << ": the child's calls (1 to 4: which failed; 5: its first refusal gave advice)";
        EXPECT_EQ(kx_outp(0x341, 0x11), 0) << c.what << ": the parent is still open";
        ASSERT_EQ(CloseMorvix(), 0);
        EXPECT_EQ(read_lines(trace_),
                  (std::vector<std::string>{"InitMorvix -> 0", "kx_outp 0x0341 0x10 -> 0",
                                            "kx_outp 0x0341 0x11 -> 0", "CloseMorvix -> 0"}))
            << c.what;
        EXPECT_EQ(read_lines(child_trace), c.child_lines) << c.what;
    }
}

}  // namespace
}  // namespace simulator_test

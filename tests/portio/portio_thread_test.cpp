// The port-I/O driver and threads: the kernel grants the ports to the thread that opened the
// driver, and an out instruction from any other thread would kill the process.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <thread>
#include <vector>

#include "portio_fixture.h"

namespace {

using fake_port_bus::Write;

// Runs the calls on a thread of their own, to its end, and returns their results in order.
template <typename Calls>
std::vector<int> on_another_thread(Calls calls) {
    std::vector<int> results;
    std::thread([&] { results = calls(); }).join();
    return results;
}

TEST_F(PortIoDriverTest, AFailedOpenOnAnotherThreadLeavesTheDriverFree) {
    fake_port_bus::refuse_access_with(EPERM);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(on_another_thread([] { return std::vector<int>{InitMorvix()}; }),
              std::vector<int>{KXIODRV_PORTIO_NO_PERMISSION});
    ::testing::internal::GetCapturedStderr();
    fake_port_bus::refuse_access_with(0);
    EXPECT_EQ(InitMorvix(), 0);
    EXPECT_EQ(kx_outp(0x340, 0), 0);
}

// Runs the calls in a child made by fork and returns the child's results, followed by the
// number of grant requests and of writes that reached the child's copy of the fake bus.
template <typename Calls>
std::vector<int> in_a_forked_child(Calls calls) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
        std::vector<int> results = calls();
        results.push_back(static_cast<int>(fake_port_bus::access_requests().size()));
        results.push_back(static_cast<int>(fake_port_bus::writes().size()));
        auto bytes = static_cast<ssize_t>(results.size() * sizeof(int));
        _exit(write(pipe_ends[1], results.data(), results.size() * sizeof(int)) == bytes ? 0 : 1);
    }
    close(pipe_ends[1]);
    std::vector<int> results(16);
    ssize_t got = read(pipe_ends[0], results.data(), results.size() * sizeof(int));
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    results.resize(got > 0 ? static_cast<std::size_t>(got) / sizeof(int) : 0);
    return results;
}

// The child's board is its parent's until the parent closes it: a child never holds its
// parent's lock.
// The board is the parent's, not one the child forgot to open: the child's refusals give no
// advice on its standard error.
TEST_F(PortIoDriverTest, AForkedChildsCallsBeforeItsOwnOpenGiveNoAdvice) {
    open_at(nullptr);
    std::vector<int> results = in_a_forked_child([] {
        std::FILE* told = std::tmpfile();
        if (told == nullptr || dup2(fileno(told), 2) != 2) return std::vector<int>{};
        int refused = kx_outp(0x340, 0x11);
        return std::vector<int>{refused, static_cast<int>(lseek(2, 0, SEEK_END))};
    });
    EXPECT_EQ(results, (std::vector<int>{KXIODRV_PORTIO_NOT_OPEN, 0, 0, 0}))
        << "the refusal, the bytes on standard error, the child's grants and writes";
    EXPECT_EQ(CloseMorvix(), 0);
}

TEST_F(PortIoDriverTest, AForkedChildStartsClosedAndMayOpenTheBoardItsParentDoesNotHold) {
    const int closed = KXIODRV_PORTIO_NOT_OPEN;
    std::vector<int> (*open_write_close)() = [] {
        return std::vector<int>{InitMorvix(), kx_outp(0x341, 0x42), kx_inp(0x341), CloseMorvix(),
                                kx_outp(0x341, 0x43)};
    };
    const struct {
        const char* what;
        bool parent_open;
        std::vector<int> (*calls)();
        std::vector<int> results;  // then the child's grant requests and writes
    } cases[] = {
        {"calls before opening, the parent open",
         true,
         [] {
             return std::vector<int>{kx_outp(0x340, 0x11), kx_inp(0x340), CloseMorvix()};
         },
         {closed, closed, closed, 0, 0}},
        {"an open of the board the parent holds",
         true,
         open_write_close,
         {KXIODRV_PORTIO_BOARD_HELD, closed, closed, closed, closed, 2, 0}},
        {"an open, a write and a close of its own, the parent closed",
         false,
         open_write_close,
         {0, 0, 0, 0, closed, 2, 1}},
    };
    for (const auto& c : cases) {
        fake_port_bus::reset();
        if (c.parent_open) open_at(nullptr);
        EXPECT_EQ(in_a_forked_child(c.calls), c.results) << c.what;
        EXPECT_TRUE(bus_untouched()) << c.what << ": the child's calls reach only its own ports";
        if (c.parent_open) {
            EXPECT_EQ(kx_outp(0x340, 0x33), 0) << c.what << ": the parent stays open";
            EXPECT_EQ(CloseMorvix(), 0);
        }
        EXPECT_EQ(InitMorvix(), 0) << c.what << ": the board is free again";
        EXPECT_EQ(CloseMorvix(), 0);
    }
}

}  // namespace

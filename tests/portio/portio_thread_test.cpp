// The port-I/O driver and threads: the kernel grants the ports to the thread that opened the
// driver, and an out instruction from any other thread would kill the process.
#include <cerrno>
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

std::vector<int> every_call() {
    return {kx_outp(0x340, 0x11), kx_outp(0x347, 0x22), kx_inp(0x340), InitMorvix(), CloseMorvix()};
}

TEST_F(PortIoDriverTest, AnotherThreadIsRefusedWithoutTouchingTheBusOrTheGrant) {
    open_at(nullptr);
    const int refused = KXIODRV_PORTIO_OTHER_THREAD;
    EXPECT_EQ(on_another_thread(every_call),
              (std::vector<int>{refused, refused, refused, refused, refused}));
    EXPECT_TRUE(bus_untouched());
    EXPECT_TRUE(fake_port_bus::access_requests().empty()) << "the grant is the opener's";

    EXPECT_EQ(kx_outp(0x340, 0x33), 0) << "still open for the thread that opened it";
    EXPECT_EQ(fake_port_bus::writes(), (std::vector<Write>{{0x340, 0x33}}));
}

TEST_F(PortIoDriverTest, AnotherThreadBeforeOpeningIsToldItIsNotOpen) {
    const int closed = KXIODRV_PORTIO_NOT_OPEN;
    EXPECT_EQ(on_another_thread([] {
                  return std::vector<int>{kx_outp(0x340, 0x11), kx_inp(0x340), CloseMorvix()};
              }),
              (std::vector<int>{closed, closed, closed}));
    EXPECT_TRUE(bus_untouched());
}

TEST_F(PortIoDriverTest, AfterCloseAnotherThreadMayOpenAndOnlyItIsServed) {
    open_at(nullptr);
    ASSERT_EQ(CloseMorvix(), 0);
    fake_port_bus::reset();
    std::vector<int> main_thread_results;
    EXPECT_EQ(on_another_thread([&] {
                  std::vector<int> results = {InitMorvix(), kx_outp(0x341, 0x44)};
                  std::thread([&] { main_thread_results.push_back(kx_outp(0x341, 0x55)); }).join();
                  results.push_back(CloseMorvix());
                  return results;
              }),
              (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(main_thread_results, std::vector<int>{KXIODRV_PORTIO_OTHER_THREAD});
    EXPECT_EQ(fake_port_bus::writes(), (std::vector<Write>{{0x341, 0x44}}));
    EXPECT_EQ(fake_port_bus::access_requests(),
              (std::vector<fake_port_bus::AccessRequest>{{0x340, 8, true}, {0x340, 8, false}}));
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

}  // namespace

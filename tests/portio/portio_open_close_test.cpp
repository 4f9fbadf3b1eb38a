// Opening and closing the port-I/O driver: which ports it asks the kernel for, what it says
// when it cannot have them, and that it gives them back.
#include <cerrno>
#include <string>
#include <vector>

#include "portio_fixture.h"

namespace {

using fake_port_bus::AccessRequest;
using Requests = std::vector<AccessRequest>;

// The fixture has unset KXIODRV_PORT_BASE, so this pins the default base: 0x340 with a count of 8
// covers 0x340 to 0x347. The flag in a request is true when ports are asked for and false when
// they are given back. Opening must not touch the board, so no port is read or written yet.
TEST_F(PortIoDriverTest, AsksForTheEightPortsFrom0x340AndNothingElse) {
    std::string err;
    EXPECT_EQ(open_capturing_stderr(&err), 0);
    EXPECT_EQ(fake_port_bus::access_requests(), (Requests{{0x340, 8, true}}));
    EXPECT_EQ(err, "");
    EXPECT_TRUE(bus_untouched());
}

// The settings cover hex, decimal and both ends of the range. The highest base is 65528, or
// 0xfff8, because 0xfff8 + 7 = 0xffff is the last port there is.
TEST_F(PortIoDriverTest, AsksForThePortsThatThePortBaseNames) {
    const struct {
        const char* setting;
        AccessRequest request;
    } cases[] = {
        {"0x300", {0x300, 8, true}},
        {"0", {0, 8, true}},
        {"65528", {0xfff8, 8, true}},
    };
    for (const auto& c : cases) {
        // Drops the give-back request that the previous round's close left in the log, so that the
        // comparison sees this open alone.
        fake_port_bus::reset();
        setenv("KXIODRV_PORT_BASE", c.setting, 1);
        EXPECT_EQ(InitMorvix(), 0) << c.setting;
        EXPECT_EQ(fake_port_bus::access_requests(), Requests{c.request}) << c.setting;
        EXPECT_EQ(CloseMorvix(), 0);
    }
}

// "0x34g" begins with valid hex digits, so a parser that stopped at the first bad character would
// take it for 0x34. The setting has to be judged as a whole, before the kernel is asked.
TEST_F(PortIoDriverTest, RejectedPortBaseIsReportedOnOneLineAndNoPortIsAskedFor) {
    setenv("KXIODRV_PORT_BASE", "0x34g", 1);
    std::string err;
    EXPECT_EQ(open_capturing_stderr(&err), KXIODRV_PORTIO_BAD_PORT_BASE);
    EXPECT_EQ(err,
              "KXIODRV port I/O: KXIODRV_PORT_BASE=\"0x34g\" is not accepted; expected the "
              "board's first port, 0 to 65528 in decimal or 0x0 to 0xfff8 in hex\n");
    EXPECT_TRUE(fake_port_bus::access_requests().empty());
    // There is no falling back to the default base: after a rejected setting the driver is closed
    // for 0x340 too.
    EXPECT_EQ(kx_outp(0x340, 0), KXIODRV_PORTIO_NOT_OPEN);
    EXPECT_TRUE(bus_untouched());
}

TEST_F(PortIoDriverTest, WithoutPermissionSaysHowToGrantItAndRefusesEveryCall) {
    fake_port_bus::refuse_access_with(EPERM);
    std::string err;
    EXPECT_EQ(open_capturing_stderr(&err), KXIODRV_PORTIO_NO_PERMISSION);
    // A find result of 0 means that the message starts with this text. The comparison ends at the
    // slash because the path that follows depends on where the program lies.
    EXPECT_EQ(err.find("KXIODRV port I/O: no permission for the board's I/O ports 0x340-0x347: "
                       "run the program as root, or give it CAP_SYS_RAWIO with: "
                       "setcap cap_sys_rawio+ep /"),
              0u)
        << err;
    // The first newline must also be the last character. An empty message would pass this line,
    // since both sides would then be npos, but the check above has already ruled that out.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "not one line: " << err;

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(kx_outp(0x340, 0), KXIODRV_PORTIO_NOT_OPEN);
    EXPECT_EQ(kx_outp(0x346, 0x10), KXIODRV_PORTIO_NOT_OPEN);
    EXPECT_EQ(kx_inp(0x340), KXIODRV_PORTIO_NOT_OPEN);
    EXPECT_EQ(CloseMorvix(), KXIODRV_PORTIO_NOT_OPEN);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "only InitMorvix says anything";
    EXPECT_TRUE(bus_untouched());
    // The single request is the refused one from the open. A close that gave back ports it never
    // got would make it two.
    EXPECT_EQ(fake_port_bus::access_requests().size(), 1u) << "nothing to give back";
}

TEST_F(PortIoDriverTest, OtherRefusalsOfTheKernelAreReportedWithTheirReason) {
    struct Case {
        int error;
        const char* message;
    };
    // Both errors return the same result code, so only the message tells a caller which of them
    // happened.
    const Case cases[] = {
        {EINVAL,
         "KXIODRV port I/O: the kernel did not grant the I/O ports 0x340-0x347: Invalid "
         "argument\n"},
        {ENOSYS,
         "KXIODRV port I/O: cannot have the board's I/O ports 0x340-0x347: this kernel gives "
         "programs no access to I/O ports (ioperm is not available)\n"},
    };
    for (const Case& c : cases) {
        fake_port_bus::reset();
        // This has to follow the reset, which also lifts any refusal that was set.
        fake_port_bus::refuse_access_with(c.error);
        std::string err;
        EXPECT_EQ(open_capturing_stderr(&err), KXIODRV_PORTIO_PORTS_UNAVAILABLE) << c.error;
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(kx_outp(0x340, 0), KXIODRV_PORTIO_NOT_OPEN);
        EXPECT_TRUE(bus_untouched());
    }
}

TEST_F(PortIoDriverTest, AFailedOpenCanBeRetried) {
    fake_port_bus::refuse_access_with(EPERM);
    std::string err;
    EXPECT_EQ(open_capturing_stderr(&err), KXIODRV_PORTIO_NO_PERMISSION);
    // An error of 0 lifts the refusal. The retry comes without a close in between, so a failed
    // open must leave nothing behind that blocks the next one.
    fake_port_bus::refuse_access_with(0);
    EXPECT_EQ(InitMorvix(), 0);
    EXPECT_EQ(kx_outp(0x340, 0), 0);
}

TEST_F(PortIoDriverTest, CloseGivesTheSamePortsBackAndEndsAllAccess) {
    open_at("0x300");
    unsetenv("KXIODRV_PORT_BASE");  // what was granted is given back, whatever the setting now
    EXPECT_EQ(CloseMorvix(), 0);
    // open_at emptied the log after the grant, so the give-back is its only entry. A close that
    // read the setting again would name 0x340 here instead of 0x300.
    EXPECT_EQ(fake_port_bus::access_requests(), (Requests{{0x300, 8, false}}));
    EXPECT_EQ(kx_outp(0x300, 0), KXIODRV_PORTIO_NOT_OPEN);
    EXPECT_EQ(kx_inp(0x300), KXIODRV_PORTIO_NOT_OPEN);
    EXPECT_EQ(CloseMorvix(), KXIODRV_PORTIO_NOT_OPEN);
    EXPECT_TRUE(bus_untouched());
    EXPECT_EQ(fake_port_bus::access_requests().size(), 1u);
}

TEST_F(PortIoDriverTest, AFailedGiveBackIsReportedAndStillCloses) {
    open_at(nullptr);
    // Set only after open_at, which needs its own request granted and resets the bus afterwards.
    fake_port_bus::refuse_access_with(EINVAL);
    EXPECT_EQ(CloseMorvix(), KXIODRV_PORTIO_PORTS_UNAVAILABLE);
    EXPECT_EQ(kx_outp(0x340, 0), KXIODRV_PORTIO_NOT_OPEN);
    EXPECT_EQ(CloseMorvix(), KXIODRV_PORTIO_NOT_OPEN) << "given back once only";
    EXPECT_TRUE(bus_untouched());

    fake_port_bus::reset();
    EXPECT_EQ(InitMorvix(), 0) << "opens again, asking the kernel again";
    EXPECT_EQ(fake_port_bus::access_requests(), (Requests{{0x340, 8, true}}));
}

}  // namespace

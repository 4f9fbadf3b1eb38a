// Port writes and reads of the port-I/O driver: what reaches the bus, and what is refused
// without touching it.
#include <climits>
#include <cstdint>
#include <set>
#include <vector>

#include "portio_fixture.h"

namespace {

using fake_port_bus::Write;
using Writes = std::vector<Write>;

TEST_F(PortIoDriverTest, EveryCallBeforeOpeningIsRefusedWithoutTouchingTheBus) {
    EXPECT_EQ(kx_outp(0x340, 0), KXIODRV_PORTIO_NOT_OPEN);
    EXPECT_EQ(kx_outp(0x348, 0), KXIODRV_PORTIO_NOT_OPEN);
    EXPECT_EQ(kx_outp(0x340, 256), KXIODRV_PORTIO_NOT_OPEN);
    EXPECT_EQ(kx_inp(0x340), KXIODRV_PORTIO_NOT_OPEN);
    EXPECT_EQ(CloseMorvix(), KXIODRV_PORTIO_NOT_OPEN);
    EXPECT_TRUE(bus_untouched());
    EXPECT_TRUE(fake_port_bus::access_requests().empty());
}

TEST_F(PortIoDriverTest, EachWriteIsOneByteToItsPortInCallOrder) {
    open_at(nullptr);
    const Writes calls = {{0x340, 0x00}, {0x342, 0x04}, {0x343, 0x01}, {0x344, 0x00},
                          {0x346, 0xff}, {0x346, 0x00}, {0x341, 0x80}, {0x347, 0x00},
                          {0x345, 0x7f}, {0x346, 0x10}};
    for (const Write& w : calls) EXPECT_EQ(kx_outp(w.port, w.value), 0);
    EXPECT_EQ(fake_port_bus::writes(), calls);
    EXPECT_TRUE(fake_port_bus::reads().empty());
}

TEST_F(PortIoDriverTest, PortsOutsideTheBoardAreRefusedWithoutTouchingTheBus) {
    struct Case {
        const char* base;
        std::vector<PortAddress> outside;
    };
    const Case cases[] = {
        {nullptr, {0x33f, 0x348, 0x0000, 0x0040, 0x1340, 0xffff}},
        {"0", {0x0008, 0xffff, 0xfff8}},
        {"0xfff8", {0xfff7, 0x0000, 0x0007}},
    };
    for (const Case& c : cases) {
        open_at(c.base);
        for (PortAddress port : c.outside) {
            EXPECT_EQ(kx_outp(port, 1), KXIODRV_PORTIO_OUTSIDE_BOARD) << port;
            EXPECT_EQ(kx_inp(port), KXIODRV_PORTIO_OUTSIDE_BOARD) << port;
        }
        EXPECT_TRUE(bus_untouched());
        EXPECT_EQ(CloseMorvix(), 0);
    }
}

TEST_F(PortIoDriverTest, TheEightPortsAreTheBoardsWhereverItsBaseIs) {
    struct Case {
        const char* base;
        PortAddress first;
        PortAddress last;
    };
    const Case cases[] = {
        {"0", 0x0000, 0x0007}, {"0xfff8", 0xfff8, 0xffff}, {"0x300", 0x300, 0x307}};
    for (const Case& c : cases) {
        open_at(c.base);
        EXPECT_EQ(kx_outp(c.first, 0x5a), 0) << c.base;
        EXPECT_EQ(kx_outp(c.last, 0xa5), 0) << c.base;
        EXPECT_EQ(fake_port_bus::writes(), (Writes{{c.first, 0x5a}, {c.last, 0xa5}})) << c.base;
        EXPECT_EQ(CloseMorvix(), 0);
    }
}

TEST_F(PortIoDriverTest, AValueThatIsNotAByteIsRefusedNotTruncated) {
    open_at(nullptr);
    for (int value : {-1, 256, 0x140, INT_MIN, INT_MAX}) {
        EXPECT_EQ(kx_outp(0x346, value), KXIODRV_PORTIO_NOT_A_BYTE) << value;
    }
    EXPECT_TRUE(bus_untouched());
}

TEST_F(PortIoDriverTest, ReadReturnsTheByteOfTheAskedPortUnsigned) {
    open_at(nullptr);
    for (int byte : {0x00, 0x7f, 0x80, 0xff}) {
        fake_port_bus::set_read_byte(static_cast<std::uint8_t>(byte));
        EXPECT_EQ(kx_inp(0x340), byte);
    }
    EXPECT_EQ(kx_inp(0x347), 0xff);
    EXPECT_EQ(fake_port_bus::reads(),
              (std::vector<std::uint16_t>{0x340, 0x340, 0x340, 0x340, 0x347}));
    EXPECT_TRUE(fake_port_bus::writes().empty());
}

TEST(PortIoResults, RefusalsAreDistinctAndNeverABytesValue) {
    const int results[] = {KXIODRV_PORTIO_NOT_OPEN,          KXIODRV_PORTIO_OUTSIDE_BOARD,
                           KXIODRV_PORTIO_NO_PERMISSION,     KXIODRV_PORTIO_BAD_PORT_BASE,
                           KXIODRV_PORTIO_PORTS_UNAVAILABLE, KXIODRV_PORTIO_NOT_A_BYTE,
                           KXIODRV_PORTIO_OTHER_THREAD};
    std::set<int> distinct(std::begin(results), std::end(results));
    EXPECT_EQ(distinct.size(), std::size(results));
    for (int r : results) EXPECT_LT(r, 0);
}

}  // namespace

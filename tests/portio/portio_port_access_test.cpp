// Port reads of the port-I/O driver, and its refusals' values. What reaches the bus and what
// is refused is the drivers' contract (driver_contract_test.cpp).
#include <cstdint>
#include <set>
#include <vector>

#include "portio_fixture.h"

namespace {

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

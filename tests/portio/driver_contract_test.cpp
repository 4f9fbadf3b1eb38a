// The port-I/O driver held to the drivers' contract on the fake bus: only the calls it accepts
// reach the bus, and it asks the kernel for the board's ports only at the open that opens it
// and gives them back only at the close that closes it.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ddspulse/number_rules.h"
#include "driver_contract.h"
#include "fake_port_bus.h"

namespace {

using driver_contract::DriverContract;
using driver_contract::Op;
using driver_contract::Row;
using driver_contract::Step;

// Replays the steps made through a small open/closed model to work out which writes, reads and
// access requests the fake bus must have recorded, then compares each list whole, so a missing,
// extra or reordered call fails. The environment and the bus's record must be set up before the
// steps run. The model takes the driver's own results as given: it checks that the bus agrees with
// them, not that they are right.
class PortIoOnFakeBus : public driver_contract::DriverUnderTest {
  public:
    void set_up(const char* port_base) override {
        // Removed first, so that a row without a base runs with the variable unset, whatever the
        // environment held.
        unsetenv("KXIODRV_PORT_BASE");
        if (port_base != nullptr) setenv("KXIODRV_PORT_BASE", port_base, 1);
        fake_port_bus::reset();
    }

    void tear_down() override { unsetenv("KXIODRV_PORT_BASE"); }

    void expect_board_saw(const Row& row, const std::vector<Step>& made) const override {
        // Base 0 lets strtoul take both spellings: "832" and "0x340" both give 0x340. The value
        // matters only for an accepted open and the close that ends it.
        const unsigned base = row.port_base != nullptr
                                  ? static_cast<unsigned>(std::strtoul(row.port_base, nullptr, 0))
                                  : ddspulse::numbers::kDefaultPortBase;
        const unsigned ports = ddspulse::numbers::kBoardPorts;
        std::vector<fake_port_bus::Write> writes;
        std::vector<std::uint16_t> reads;
        std::vector<fake_port_bus::AccessRequest> requests;
        bool open = false;
        for (const Step& step : made) {
            const bool accepted = step.result >= 0;
            switch (step.call.op) {
                case Op::open:
                    // Only a change of state expects a request: two accepted opens and one
                    // accepted close give one request with on true and one with on false.
                    if (accepted && !open) requests.push_back({base, ports, true});
                    open = open || accepted;
                    break;
                case Op::close:
                    if (accepted && open) requests.push_back({base, ports, false});
                    open = open && !accepted;
                    break;
                case Op::out:
                    if (accepted)
                        writes.push_back(
                            {step.call.port, static_cast<std::uint8_t>(step.call.value)});
                    break;
                case Op::in:
                    if (accepted) reads.push_back(step.call.port);
                    break;
            }
        }
        EXPECT_EQ(fake_port_bus::writes(), writes);
        EXPECT_EQ(fake_port_bus::reads(), reads);
        EXPECT_EQ(fake_port_bus::access_requests(), requests);
    }
};

std::unique_ptr<driver_contract::DriverUnderTest> port_io_on_fake_bus() {
    return std::make_unique<PortIoOnFakeBus>();
}

INSTANTIATE_TEST_SUITE_P(PortIo, DriverContract,
                         ::testing::Combine(::testing::Values(&port_io_on_fake_bus),
                                            ::testing::ValuesIn(driver_contract::rows())),
                         driver_contract::row_name);

}  // namespace

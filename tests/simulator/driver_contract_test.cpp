// The simulator held to the drivers' contract, its trace showing every call with its result;
// the same rows with KXIODRV_LENIENT=1, where every call is accepted unless a setting is
// rejected; and the injected failure, which only the simulator has.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "driver_contract.h"
#include "simulator_fixture.h"

namespace simulator_test {
namespace {

using driver_contract::DriverContract;
using driver_contract::Op;
using driver_contract::Row;
using driver_contract::Step;

// The call's line in the trace: ports in four hex digits, values in at least two, signed.
std::string trace_line(const driver_contract::Call& call, int result) {
    char text[80];
    switch (call.op) {
        case Op::open:
            std::snprintf(text, sizeof text, "InitMorvix -> %d", result);
            break;
        case Op::close:
            std::snprintf(text, sizeof text, "CloseMorvix -> %d", result);
            break;
        case Op::out: {
            long long value = call.value;
            std::snprintf(text, sizeof text, "kx_outp 0x%04x %s0x%02llx -> %d",
                          static_cast<unsigned>(call.port), value < 0 ? "-" : "",
                          value < 0 ? -value : value, result);
            break;
        }
        case Op::in:
            std::snprintf(text, sizeof text, "kx_inp 0x%04x -> %d",
                          static_cast<unsigned>(call.port), result);
            break;
    }
    return text;
}

class SimulatorDriver : public driver_contract::DriverUnderTest {
  public:
    explicit SimulatorDriver(bool lenient) : lenient_(lenient) {}

    void set_up(const char* port_base) override {
        scratch_.set_up(lenient_);
        if (port_base != nullptr) setenv("KXIODRV_PORT_BASE", port_base, 1);
    }

    void tear_down() override { scratch_.tear_down(); }

    bool advises() const override { return !lenient_; }

    int expected_result(const Row& row, const Step& step) const override {
        bool setting_rejected = row.reported != nullptr;
        return lenient_ && !setting_rejected ? 0 : step.result;
    }

    // Each InitMorvix that opens starts the trace anew: the trace keeps the calls before the
    // row's first opening and those from its last opening on.
    void expect_board_saw(const Row&, const std::vector<Step>& made) const override {
        std::size_t first_opening = made.size();
        std::size_t last_opening = made.size();
        bool open = false;
        for (std::size_t i = 0; i < made.size(); ++i) {
            const Step& step = made[i];
            if (step.call.op == Op::open && step.result == 0 && !open) {
                open = true;
                if (first_opening == made.size()) first_opening = i;
                last_opening = i;
            }
            if (step.call.op == Op::close && step.result == 0) open = false;
        }
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < made.size(); ++i) {
            if (i < first_opening || i >= last_opening) {
                lines.push_back(trace_line(made[i].call, made[i].result));
            }
        }
        EXPECT_EQ(scratch_.case_trace(), lines);
    }

  private:
    bool lenient_;
    SimulatorScratch scratch_;
};

std::unique_ptr<driver_contract::DriverUnderTest> strict_simulator() {
    return std::make_unique<SimulatorDriver>(false);
}

std::unique_ptr<driver_contract::DriverUnderTest> lenient_simulator() {
    return std::make_unique<SimulatorDriver>(true);
}

INSTANTIATE_TEST_SUITE_P(Simulator, DriverContract,
                         ::testing::Combine(::testing::Values(&strict_simulator),
                                            ::testing::ValuesIn(driver_contract::rows())),
                         driver_contract::row_name);
INSTANTIATE_TEST_SUITE_P(LenientSimulator, DriverContract,
                         ::testing::Combine(::testing::Values(&lenient_simulator),
                                            ::testing::ValuesIn(driver_contract::rows())),
                         driver_contract::row_name);

class InjectedFailureTest : public SimulatorTest, public ::testing::WithParamInterface<bool> {
  protected:
    bool lenient_setup() const override { return GetParam(); }
};

struct Expected {
    std::vector<int> results;
    std::vector<std::string> trace;
    std::string err_start;  // how standard error starts; "": nothing on it
};

// The failure comes at the accepted write it names: lenient, the write outside the board is
// the first accepted.
TEST_P(InjectedFailureTest, CountsAcceptedWrites) {
    const Expected strict = {
        {0, -2, 0, 5, 0},
        {"InitMorvix -> 0", "kx_outp 0x0348 0x00 -> -2", "kx_outp 0x0340 0x00 -> 0",
         "kx_outp 0x0340 0x01 -> 5", "CloseMorvix -> 0"},
        "KXIODRV simulator: kx_outp to port 0x348: not one of the board's eight ports"};
    const Expected lenient = {
        {0, 0, 5, 0, 0},
        {"InitMorvix -> 0", "kx_outp 0x0348 0x00 -> 0", "kx_outp 0x0340 0x00 -> 5",
         "kx_outp 0x0340 0x01 -> 0", "CloseMorvix -> 0"},
        ""};
    const Expected& expected = GetParam() ? lenient : strict;
    set("KXIODRV_FAIL_AT", "2");
    set("KXIODRV_FAIL_VALUE", "5");
    ::testing::internal::CaptureStderr();
    std::vector<int> results = {InitMorvix(), kx_outp(0x348, 0x00), kx_outp(0x340, 0x00),
                                kx_outp(0x340, 0x01), CloseMorvix()};
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.substr(0, expected.err_start.size()), expected.err_start);
    EXPECT_EQ(err.empty(), expected.err_start.empty()) << err;
    EXPECT_EQ(results, expected.results);
    EXPECT_EQ(case_trace(), expected.trace);
}

INSTANTIATE_TEST_SUITE_P(Simulator, InjectedFailureTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Lenient" : "Strict"; });

}  // namespace
}  // namespace simulator_test

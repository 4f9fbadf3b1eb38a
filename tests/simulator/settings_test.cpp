// The simulator's settings: each refused value makes every call fail, each spelling is read
// by the shared number rules, and every InitMorvix that opens reads them afresh.
#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "number_spellings.h"
#include "simulator_fixture.h"

namespace simulator_test {
namespace {

// One setting with a value the simulator must refuse, and what InitMorvix then returns: -4 for
// KXIODRV_PORT_BASE, -1 for the other settings.
struct Refused {
    const char* name;
    const char* value;
    int open_result;
};

// A row belongs here only if InitMorvix itself fails on the value. A leading zero is refused, not
// read as octal, so "0340" gives -4; 0x10000 is one past the last 16-bit port.
const Refused kRefusedSettings[] = {
    {"KXIODRV_FAIL_AT", "+3", -1},        {"KXIODRV_FAIL_AT", "010", -1},
    {"KXIODRV_FAIL_AT", "0", -1},         {"KXIODRV_FAIL_VALUE", "0", -1},
    {"KXIODRV_FAIL_STICKY", "2", -1},     {"KXIODRV_STATUS", " 1", -1},
    {"KXIODRV_STATUS", "0x10", -1},       {"KXIODRV_OPEN_RESULT", "1e3", -1},
    {"KXIODRV_CLOSE_RESULT", "", -1},     {"KXIODRV_LENIENT", "2", -1},
    {"KXIODRV_LENIENT", "yes", -1},       {"KXIODRV_PORT_BASE", "0340", -4},
    {"KXIODRV_PORT_BASE", "0x10000", -4},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Refused.
// A failing case then shows as KXIODRV_FAIL_AT="+3" instead of raw bytes.
void PrintTo(const Refused& r, std::ostream* os) {
    *os << r.name << "=\"" << r.value << '"';
}

class RefusedSettingTest : public SimulatorTest,
                           public ::testing::WithParamInterface<std::tuple<bool, Refused>> {
  protected:
    // SetUp() asks this before the test body runs, so the setup session already has the mode under
    // test.
    bool lenient_setup() const override { return std::get<0>(GetParam()); }
};

TEST_P(RefusedSettingTest, EveryCallFailsUntilAnOpenReadsAGoodValue) {
    const Refused& refused = std::get<1>(GetParam());
    set(refused.name, refused.value);
    ::testing::internal::CaptureStderr();
    // A braced list is evaluated from left to right, so the four calls run in the order written.
    std::vector<int> results = {InitMorvix(), kx_outp(0x340, 0x01), kx_inp(0x340), CloseMorvix()};
    std::string err = ::testing::internal::GetCapturedStderr();
    // The calls after the open give -1 whatever the open gave: "0340" yields -4, -1, -1, -1.
    EXPECT_EQ(results, (std::vector<int>{refused.open_result, -1, -1, -1}));
    EXPECT_EQ(case_trace(),
              (std::vector<std::string>{"InitMorvix -> " + std::to_string(refused.open_result),
                                        "kx_outp 0x0340 0x01 -> -1", "kx_inp 0x0340 -> -1",
                                        "CloseMorvix -> -1"}));
    // The first newline must be the last character. Empty text would pass too, with npos on both
    // sides, so the next check has to find the message itself.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    EXPECT_NE(err.find(std::string(refused.name) + "=\"" + refused.value + "\" is not accepted"),
              std::string::npos)
        << err;

    // No close is needed in between: after a refused open, the next InitMorvix reads the settings
    // again.
    unsetenv(refused.name);
    EXPECT_EQ((std::vector<int>{InitMorvix(), kx_outp(0x340, 0x01), kx_inp(0x340), CloseMorvix()}),
              (std::vector<int>{0, 0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Simulator, RefusedSettingTest,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::ValuesIn(kRefusedSettings)));

using SpellingTest = SimulatorTest;

TEST_F(SpellingTest, PortBaseSpellingsAreReadByTheSharedRule) {
    for (const auto& spelling : ddspulse_tests::kPortBaseSpellings) {
        SCOPED_TRACE(std::string("KXIODRV_PORT_BASE=\"") + spelling.text + '"');
        set("KXIODRV_PORT_BASE", spelling.text);
        ::testing::internal::CaptureStderr();
        int opened = InitMorvix();
        std::string err = ::testing::internal::GetCapturedStderr();
        // A refused open leaves nothing to close, so the loop can go straight on.
        if (!spelling.accepted) {
            EXPECT_EQ(opened, -4);
            EXPECT_NE(err, "");
            continue;
        }
        EXPECT_EQ(opened, 0);
        // The board takes eight ports from its base: with base 0x340, ports 0x340 and 0x347 answer
        // and 0x33f is refused with -2.
        EXPECT_EQ(kx_outp(static_cast<PortAddress>(spelling.base), 0x01), 0);
        EXPECT_EQ(kx_inp(static_cast<PortAddress>(spelling.base + 7)), 0);
        // Base 0 has no port below it to try.
        if (spelling.base > 0) {
            EXPECT_EQ(kx_outp(static_cast<PortAddress>(spelling.base - 1), 0x01), -2);
        }
        // An InitMorvix on an open simulator keeps the old settings, so without this close the
        // next spelling would not be read.
        EXPECT_EQ(CloseMorvix(), 0);
    }
}

TEST_F(SpellingTest, WholeNumberSpellingsAreReadByTheSharedRule) {
    for (const auto& spelling : ddspulse_tests::kWholeNumberSpellings) {
        SCOPED_TRACE(std::string("KXIODRV_STATUS=\"") + spelling.text + '"');
        set("KXIODRV_STATUS", spelling.text);
        ::testing::internal::CaptureStderr();
        int opened = InitMorvix();
        int status = kx_inp(0x340);
        CloseMorvix();
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(opened, spelling.accepted ? 0 : -1);
        // kx_inp returns the KXIODRV_STATUS number, so this read shows how the spelling was
        // parsed.
        EXPECT_EQ(status, spelling.accepted ? spelling.value : -1);
        EXPECT_EQ(err.empty(), spelling.accepted) << err;
    }
}

using RereadTest = SimulatorTest;

TEST_F(RereadTest, EachOpenReadsTheSettingsAfreshAndStartsItsOwnTrace) {
    set("KXIODRV_TRACE", path("first.txt"));
    set("KXIODRV_FAIL_AT", "2");
    set("KXIODRV_STATUS", "5");
    // The second write returns 1, the failure value used while KXIODRV_FAIL_VALUE is unset.
    EXPECT_EQ((std::vector<int>{InitMorvix(), kx_outp(0x340, 0x01), kx_outp(0x341, 0x02),
                                kx_inp(0x340), CloseMorvix()}),
              (std::vector<int>{0, 0, 1, 5, 0}));

    set("KXIODRV_TRACE", path("second.txt"));
    set("KXIODRV_FAIL_AT", "1");
    set("KXIODRV_FAIL_VALUE", "9");
    unsetenv("KXIODRV_STATUS");
    set("KXIODRV_CLOSE_RESULT", "3");
    // The first write now fails with 9. The second succeeds because the failure is not sticky, and
    // the read is back to 0 with no status set.
    EXPECT_EQ((std::vector<int>{InitMorvix(), kx_outp(0x342, 0x03), kx_outp(0x343, 0x04),
                                kx_inp(0x340), CloseMorvix()}),
              (std::vector<int>{0, 9, 0, 0, 3}));

    EXPECT_EQ(read_lines(path("first.txt")),
              (std::vector<std::string>{"InitMorvix -> 0", "kx_outp 0x0340 0x01 -> 0",
                                        "kx_outp 0x0341 0x02 -> 1", "kx_inp 0x0340 -> 5",
                                        "CloseMorvix -> 0"}));
    EXPECT_EQ(read_lines(path("second.txt")),
              (std::vector<std::string>{"InitMorvix -> 0", "kx_outp 0x0342 0x03 -> 9",
                                        "kx_outp 0x0343 0x04 -> 0", "kx_inp 0x0340 -> 0",
                                        "CloseMorvix -> 3"}));
}

TEST_F(RereadTest, TheSameTraceIsStartedAnewAndTheCallCountRestarts) {
    set("KXIODRV_FAIL_AT", "2");
    set("KXIODRV_FAIL_STICKY", "1");
    std::vector<int> first = {InitMorvix(), kx_outp(0x340, 0x01), kx_outp(0x340, 0x02),
                              kx_outp(0x340, 0x03), CloseMorvix()};
    std::vector<int> second = {InitMorvix(), kx_outp(0x341, 0x04), kx_outp(0x341, 0x05),
                               CloseMorvix()};
    // Once the second write has failed, the sticky setting makes the third fail as well.
    EXPECT_EQ(first, (std::vector<int>{0, 0, 1, 1, 0}));
    // A failure carried over would make the first write return 1; a count going on from 3 would
    // not meet 2 again.
    EXPECT_EQ(second, (std::vector<int>{0, 0, 1, 0}))
        << "neither the count nor the failure carried on";
    EXPECT_EQ(read_lines(trace_),
              (std::vector<std::string>{"InitMorvix -> 0", "kx_outp 0x0341 0x04 -> 0",
                                        "kx_outp 0x0341 0x05 -> 1", "CloseMorvix -> 0"}));
}

TEST_F(RereadTest, ARepeatedOpenGoesOnWithTheSameRun) {
    set("KXIODRV_FAIL_AT", "2");
    ASSERT_EQ(InitMorvix(), 0);
    ASSERT_EQ(kx_outp(0x340, 0x01), 0);
    set("KXIODRV_FAIL_AT", "1");
    set("KXIODRV_TRACE", path("other.txt"));
    // The new KXIODRV_FAIL_AT is ignored: this write is the second of the run, so it fails under
    // the old value, 2. A full restart would also return 1 here, which is why the trace is checked
    // next.
    EXPECT_EQ((std::vector<int>{InitMorvix(), kx_outp(0x340, 0x02), CloseMorvix()}),
              (std::vector<int>{0, 1, 0}));
    // Both opens, both writes and the close are in the first trace, so nothing moved to other.txt.
    EXPECT_EQ(read_lines(trace_).size(), 5u);
}

}  // namespace
}  // namespace simulator_test

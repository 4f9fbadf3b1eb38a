// Every call the port-I/O driver refuses, refused alike by the simulator with the same result
// and traced; and the same calls all accepted with KXIODRV_LENIENT=1.
#include <climits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "simulator_fixture.h"

namespace simulator_test {
namespace {

// One call and what it must give in each mode. The lenient trace line is not stored, because
// lenient_line() derives it from the strict one.
struct Step {
    Call call;
    int strict;        // the result by default
    int lenient;       // the result with KXIODRV_LENIENT=1
    const char* line;  // the trace line by default
};

// A sequence of calls run in one go, so each step's result may depend on the steps before it.
struct CallCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> settings;  // read at the case's InitMorvix
    std::vector<Step> steps;
    const char* reported;  // what the one line on standard error names; nullptr: no line
};

// Without a KXIODRV_PORT_BASE setting the board is at 0x340 to 0x347. A base of 65528 is 0xfff8,
// whose eighth port is 0xffff, and port 0x0000 stays outside: the range does not wrap. In the last
// case the strict write to 0x348 is refused and not counted, so the third write is the second
// accepted one and returns 5. Lenient mode accepts the write to 0x348, so the failure comes one
// call earlier. A rejected port base fails alike in both modes.
const CallCase kCallCases[] = {
    {"CallsBeforeOpen",
     {},
     {{out(0x340, 0x01), -1, 0, "kx_outp 0x0340 0x01 -> -1"},
      {in(0x340), -1, 0, "kx_inp 0x0340 -> -1"},
      {close_call(), -1, 0, "CloseMorvix -> -1"}},
     nullptr},
    {"CallsAfterClose",
     {},
     {{open_call(), 0, 0, "InitMorvix -> 0"},
      {close_call(), 0, 0, "CloseMorvix -> 0"},
      {out(0x341, 0x02), -1, 0, "kx_outp 0x0341 0x02 -> -1"},
      {in(0x341), -1, 0, "kx_inp 0x0341 -> -1"},
      {close_call(), -1, 0, "CloseMorvix -> -1"}},
     nullptr},
    {"OpenTwiceThenCloseTwice",
     {},
     {{open_call(), 0, 0, "InitMorvix -> 0"},
      {open_call(), 0, 0, "InitMorvix -> 0"},
      {out(0x340, 0x00), 0, 0, "kx_outp 0x0340 0x00 -> 0"},
      {close_call(), 0, 0, "CloseMorvix -> 0"},
      {close_call(), -1, 0, "CloseMorvix -> -1"}},
     nullptr},
    {"ValuesOutsideAByte",
     {},
     {{open_call(), 0, 0, "InitMorvix -> 0"},
      {out(0x346, 256), -6, 0, "kx_outp 0x0346 0x100 -> -6"},
      {out(0x346, -1), -6, 0, "kx_outp 0x0346 -0x01 -> -6"},
      {out(0x346, INT_MIN), -6, 0, "kx_outp 0x0346 -0x80000000 -> -6"},
      {out(0x346, INT_MAX), -6, 0, "kx_outp 0x0346 0x7fffffff -> -6"},
      {out(0x346, 0xff), 0, 0, "kx_outp 0x0346 0xff -> 0"},
      {out(0x346, 0x00), 0, 0, "kx_outp 0x0346 0x00 -> 0"},
      {close_call(), 0, 0, "CloseMorvix -> 0"}},
     nullptr},
    {"PortsOutsideTheBoard",
     {},
     {{open_call(), 0, 0, "InitMorvix -> 0"},
      {out(0x33f, 0x01), -2, 0, "kx_outp 0x033f 0x01 -> -2"},
      {out(0x348, 0x01), -2, 0, "kx_outp 0x0348 0x01 -> -2"},
      {out(0x0000, 0x01), -2, 0, "kx_outp 0x0000 0x01 -> -2"},
      {out(0xffff, 0x01), -2, 0, "kx_outp 0xffff 0x01 -> -2"},
      {in(0x348), -2, 0, "kx_inp 0x0348 -> -2"},
      {out(0x347, 0x01), 0, 0, "kx_outp 0x0347 0x01 -> 0"},
      {in(0x340), 0, 0, "kx_inp 0x0340 -> 0"},
      {close_call(), 0, 0, "CloseMorvix -> 0"}},
     nullptr},
    {"PortCheckedBeforeValue",
     {},
     {{open_call(), 0, 0, "InitMorvix -> 0"},
      {out(0x348, 256), -2, 0, "kx_outp 0x0348 0x100 -> -2"},
      {close_call(), 0, 0, "CloseMorvix -> 0"}},
     nullptr},
    {"BoardAtThePortBaseSetting",
     {{"KXIODRV_PORT_BASE", "0x300"}},
     {{open_call(), 0, 0, "InitMorvix -> 0"},
      {out(0x300, 0x01), 0, 0, "kx_outp 0x0300 0x01 -> 0"},
      {out(0x307, 0x01), 0, 0, "kx_outp 0x0307 0x01 -> 0"},
      {out(0x340, 0x01), -2, 0, "kx_outp 0x0340 0x01 -> -2"},
      {in(0x2ff), -2, 0, "kx_inp 0x02ff -> -2"},
      {close_call(), 0, 0, "CloseMorvix -> 0"}},
     nullptr},
    {"BoardAtTheTopOfThePortSpace",
     {{"KXIODRV_PORT_BASE", "65528"}},
     {{open_call(), 0, 0, "InitMorvix -> 0"},
      {out(0xfff8, 0x01), 0, 0, "kx_outp 0xfff8 0x01 -> 0"},
      {out(0xffff, 0x01), 0, 0, "kx_outp 0xffff 0x01 -> 0"},
      {out(0xfff7, 0x01), -2, 0, "kx_outp 0xfff7 0x01 -> -2"},
      {out(0x0000, 0x01), -2, 0, "kx_outp 0x0000 0x01 -> -2"},
      {close_call(), 0, 0, "CloseMorvix -> 0"}},
     nullptr},
    {"RejectedPortBase",
     {{"KXIODRV_PORT_BASE", "0340"}},
     {{open_call(), -4, -4, "InitMorvix -> -4"},
      {out(0x340, 0x01), -1, -1, "kx_outp 0x0340 0x01 -> -1"},
      {in(0x340), -1, -1, "kx_inp 0x0340 -> -1"},
      {close_call(), -1, -1, "CloseMorvix -> -1"}},
     "KXIODRV_PORT_BASE=\"0340\""},
    {"InjectedFailureCountsAcceptedWrites",
     {{"KXIODRV_FAIL_AT", "2"}, {"KXIODRV_FAIL_VALUE", "5"}},
     {{open_call(), 0, 0, "InitMorvix -> 0"},
      {out(0x348, 0x00), -2, 0, "kx_outp 0x0348 0x00 -> -2"},
      {out(0x340, 0x00), 0, 5, "kx_outp 0x0340 0x00 -> 0"},
      {out(0x340, 0x01), 5, 0, "kx_outp 0x0340 0x01 -> 5"},
      {close_call(), 0, 0, "CloseMorvix -> 0"}},
     nullptr},
};

// GoogleTest picks this up to print a failing parameter, so the case shows by name instead of as
// raw bytes.
void PrintTo(const CallCase& c, std::ostream* os) {
    *os << c.name;
}

class CallCaseTest : public SimulatorTest,
                     public ::testing::WithParamInterface<std::tuple<bool, CallCase>> {
  protected:
    // The mode has to be set before the setup session opens. CallsBeforeOpen makes no InitMorvix
    // of its own, so its lenient results rest on the one in the setup.
    bool lenient_setup() const override { return std::get<0>(GetParam()); }
};

// The strict line with the result the call had in lenient mode.
std::string lenient_line(const Step& step) {
    std::string line = step.line;
    // Cuts at the last arrow and puts the lenient result there: "kx_outp 0x0340 0x01 -> -1" with
    // lenient 0 becomes "kx_outp 0x0340 0x01 -> 0". A line in the table therefore needs its arrow
    // spelled exactly so.
    return line.substr(0, line.rfind(" -> ")) + " -> " + std::to_string(step.lenient);
}

TEST_P(CallCaseTest, ResultsAndTrace) {
    const auto& [lenient, c] = GetParam();
    // This must come before the steps, as the settings are read when the case opens the simulator.
    for (const auto& [name, value] : c.settings) set(name, value);
    ::testing::internal::CaptureStderr();
    std::vector<int> results;
    std::vector<int> expected_results;
    std::vector<std::string> expected_trace;
    // Expected values are gathered next to the real ones and compared after the loop, so a failure
    // shows the whole sequence and not just the first wrong step.
    for (const Step& step : c.steps) {
        results.push_back(run(step.call));
        expected_results.push_back(lenient ? step.lenient : step.strict);
        expected_trace.push_back(lenient ? lenient_line(step) : step.line);
    }
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(results, expected_results);
    // Calls made before the case's first open land in setup.txt, so reading trace.txt alone would
    // miss them.
    EXPECT_EQ(case_trace(), expected_trace);
    if (c.reported == nullptr) {
        EXPECT_EQ(err, "");
    } else {
        // This allows one newline, at the very end. It also holds for empty text, so the search
        // for the reported setting is what proves that a message came.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        EXPECT_NE(err.find(c.reported), std::string::npos) << err;
    }
}

INSTANTIATE_TEST_SUITE_P(Simulator, CallCaseTest,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kCallCases)),
                         [](const auto& info) {
                             // Makes names such as StrictPortsOutsideTheBoard. GoogleTest needs
                             // them unique and made of letters, digits or underscores, so a new
                             // case name must have no spaces or hyphens.
                             return std::string(std::get<0>(info.param) ? "Lenient" : "Strict") +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace simulator_test

/*
 * Gives each simulator test the same start and clears up after it. SimulatorTest passes SetUp()
 * and TearDown() on to SimulatorScratch, then copies out its folder and trace paths. The settings
 * are environment variables, so they must be in place before the InitMorvix that is to read them.
 */
#include "simulator_fixture.h"

#include <stdlib.h>

namespace simulator_test {
namespace {

constexpr const char* kSettings[] = {
    "KXIODRV_TRACE",        "KXIODRV_FAIL_AT", "KXIODRV_FAIL_VALUE",
    "KXIODRV_FAIL_STICKY",  "KXIODRV_STATUS",  "KXIODRV_OPEN_RESULT",
    "KXIODRV_CLOSE_RESULT", "KXIODRV_LENIENT", "KXIODRV_PORT_BASE",
};

// The lines left by the InitMorvix and CloseMorvix in set_up(), which case_trace() drops.
constexpr std::size_t kSetupLines = 2;

}  // namespace

void SimulatorScratch::set_up(bool lenient) {
    // Values from the shell or an earlier test would otherwise reach this one.
    for (const char* name : kSettings) unsetenv(name);
    scratch_ = std::make_unique<ddspulse_tests::TempFolder>("simulator-test");
    folder = scratch_->path().string();
    if (lenient) setenv("KXIODRV_LENIENT", "1", 1);
    setenv("KXIODRV_TRACE", path("setup.txt").c_str(), 1);
    ASSERT_EQ(InitMorvix(), 0);
    ASSERT_EQ(CloseMorvix(), 0);
    ASSERT_EQ(read_lines(path("setup.txt")).size(), kSetupLines);
    trace = path("trace.txt");
    setenv("KXIODRV_TRACE", trace.c_str(), 1);
}

void SimulatorScratch::tear_down() {
    // The result is ignored, since a test may have closed the simulator already.
    CloseMorvix();
    for (const char* name : kSettings) unsetenv(name);
    scratch_.reset();
}

std::vector<std::string> SimulatorScratch::case_trace() const {
    std::vector<std::string> lines = read_lines(path("setup.txt"));
    lines.erase(lines.begin(), lines.begin() + kSetupLines);
    std::vector<std::string> rest = read_lines(trace);
    lines.insert(lines.end(), rest.begin(), rest.end());
    return lines;
}

void SimulatorTest::SetUp() {
    scratch_.set_up(lenient_setup());
    folder_ = scratch_.folder;
    trace_ = scratch_.trace;
}

void SimulatorTest::TearDown() {
    scratch_.tear_down();
}

void SimulatorTest::set(const char* name, const std::string& value) {
    setenv(name, value.c_str(), 1);
}

}  // namespace simulator_test

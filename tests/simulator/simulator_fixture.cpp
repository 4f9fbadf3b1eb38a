#include "simulator_fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace simulator_test {
namespace {

constexpr const char* kSettings[] = {
    "KXIODRV_TRACE",        "KXIODRV_FAIL_AT", "KXIODRV_FAIL_VALUE",
    "KXIODRV_FAIL_STICKY",  "KXIODRV_STATUS",  "KXIODRV_OPEN_RESULT",
    "KXIODRV_CLOSE_RESULT", "KXIODRV_LENIENT", "KXIODRV_PORT_BASE",
};

constexpr std::size_t kSetupLines = 2;

}  // namespace

int run(const Call& call) {
    switch (call.op) {
        case Op::open:
            return InitMorvix();
        case Op::close:
            return CloseMorvix();
        case Op::out:
            return kx_outp(call.port, call.value);
        case Op::in:
            return kx_inp(call.port);
    }
    return 0;
}

std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

void SimulatorScratch::set_up(bool lenient) {
    for (const char* name : kSettings) unsetenv(name);
    char pattern[] = "/tmp/simulator-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    if (lenient) setenv("KXIODRV_LENIENT", "1", 1);
    setenv("KXIODRV_TRACE", path("setup.txt").c_str(), 1);
    ASSERT_EQ(InitMorvix(), 0);
    ASSERT_EQ(CloseMorvix(), 0);
    ASSERT_EQ(read_lines(path("setup.txt")).size(), kSetupLines);
    trace = path("trace.txt");
    setenv("KXIODRV_TRACE", trace.c_str(), 1);
}

void SimulatorScratch::tear_down() {
    CloseMorvix();
    for (const char* name : kSettings) unsetenv(name);
    if (!folder.empty()) std::filesystem::remove_all(folder);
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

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

void SimulatorTest::SetUp() {
    for (const char* name : kSettings) unsetenv(name);
    char folder[] = "/tmp/simulator-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    if (lenient_setup()) set("KXIODRV_LENIENT", "1");
    set("KXIODRV_TRACE", path("setup.txt"));
    ASSERT_EQ(InitMorvix(), 0);
    ASSERT_EQ(CloseMorvix(), 0);
    ASSERT_EQ(read_lines(path("setup.txt")).size(), kSetupLines);
    trace_ = path("trace.txt");
    set("KXIODRV_TRACE", trace_);
}

void SimulatorTest::TearDown() {
    CloseMorvix();
    for (const char* name : kSettings) unsetenv(name);
    std::filesystem::remove_all(folder_);
}

void SimulatorTest::set(const char* name, const std::string& value) {
    setenv(name, value.c_str(), 1);
}

std::vector<std::string> SimulatorTest::case_trace() const {
    std::vector<std::string> lines = read_lines(path("setup.txt"));
    lines.erase(lines.begin(), lines.begin() + kSetupLines);
    std::vector<std::string> rest = read_lines(trace_);
    lines.insert(lines.end(), rest.begin(), rest.end());
    return lines;
}

}  // namespace simulator_test

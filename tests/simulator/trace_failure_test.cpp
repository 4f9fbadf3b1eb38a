// A trace that cannot be written: the call that finds it out and every later one fail, after
// one line on standard error, until an InitMorvix starts a new trace.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "simulator_fixture.h"

namespace simulator_test {
namespace {

class FullDiskTest : public SimulatorTest, public ::testing::WithParamInterface<bool> {
  protected:
    bool lenient_setup() const override { return GetParam(); }
};

TEST_P(FullDiskTest, EveryCallFailsUntilAnOpenWithAWritableTrace) {
    set("KXIODRV_TRACE", "/dev/full");
    ::testing::internal::CaptureStderr();
    std::vector<int> results = {InitMorvix(), kx_outp(0x340, 0x01), kx_inp(0x340), CloseMorvix()};
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(results, (std::vector<int>{-1, -1, -1, -1}));
    EXPECT_EQ(err,
              "KXIODRV simulator: the trace \"/dev/full\" cannot be written (No space left on "
              "device); every call returns -1 until InitMorvix starts a new trace\n");

    set("KXIODRV_TRACE", trace_);
    EXPECT_EQ((std::vector<int>{InitMorvix(), kx_outp(0x340, 0x01), CloseMorvix()}),
              (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(read_lines(trace_),
              (std::vector<std::string>{"InitMorvix -> 0", "kx_outp 0x0340 0x01 -> 0",
                                        "CloseMorvix -> 0"}));
}

INSTANTIATE_TEST_SUITE_P(Simulator, FullDiskTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Lenient" : "Strict"; });

// The descriptor this process holds open on the file, or -1.
int descriptor_of(const std::string& path) {
    std::filesystem::path file = std::filesystem::canonical(path);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == file) {
            return std::stoi(entry.path().filename().string());
        }
    }
    return -1;
}

// A program that closes descriptors it does not own, then opens a file of its own, which gets
// the trace's descriptor number.
class ClosedTraceTest : public SimulatorTest {
  protected:
    void take_over_the_trace_descriptor() {
        int trace_fd = descriptor_of(trace_);
        ASSERT_GE(trace_fd, 0);
        ASSERT_EQ(close(trace_fd), 0);
        std::ofstream(other_) << "the program's own data\n";
        other_fd_ = open(other_.c_str(), O_RDWR);
        ASSERT_EQ(other_fd_, trace_fd) << "the number is taken again";
    }

    void TearDown() override {
        if (other_fd_ >= 0) close(other_fd_);
        SimulatorTest::TearDown();
    }

    void expect_the_other_file_untouched() {
        EXPECT_EQ(read_file(other_), "the program's own data\n");
        EXPECT_NE(fcntl(other_fd_, F_GETFD), -1) << "the program's descriptor is still open";
    }

    std::string reported() const {
        return "KXIODRV simulator: the trace \"" + trace_ +
               "\" cannot be written (Bad file descriptor); every call returns -1 until "
               "InitMorvix starts a new trace\n";
    }

    std::string other_ = path("other.txt");
    int other_fd_ = -1;
};

// While open, each line is written through: the next call finds out.
TEST_F(ClosedTraceTest, WhileOpenTheNextCallFails) {
    ASSERT_EQ(InitMorvix(), 0);
    ASSERT_EQ(kx_outp(0x340, 0x01), 0);
    take_over_the_trace_descriptor();

    ::testing::internal::CaptureStderr();
    std::vector<int> results = {kx_outp(0x341, 0x02), kx_outp(0x341, 0x02), kx_inp(0x340),
                                CloseMorvix()};
    std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(results, (std::vector<int>{-1, -1, -1, -1}));
    EXPECT_EQ(err, reported());
    expect_the_other_file_untouched();
    EXPECT_EQ(read_lines(trace_),
              (std::vector<std::string>{"InitMorvix -> 0", "kx_outp 0x0340 0x01 -> 0"}));
}

}  // namespace
}  // namespace simulator_test

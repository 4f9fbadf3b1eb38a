// ddspulse-load's command line run in-process against the recording fake, where a failed write
// and a stop request can be made to meet at one write; and the file it creates for the receipt,
// which must never be an existing file or reached through a link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "ddspulse/program/stop.h"
#include "file_access.h"
#include "load_cli.h"
#include "recording_driver.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

using ddspulse_tests::read_file;

class ScratchFolder : public ::testing::Test {
  protected:
    ddspulse_tests::TempFolder scratch_{"ddspulse-load-cli-test"};
    fs::path dir_ = scratch_.path();
};

void request_stop_by_sigterm() {
    ddspulse::program::request_stop(SIGTERM);
}

using FailureThenStopTest = ScratchFolder;

// Write 41, the first of instructions[0], fails and the stop comes with it: the tool names the
// failed write and the stop, and says once what the board was left as.
TEST_F(FailureThenStopTest, BothAreSaid) {
    recording_driver::reset();
    recording_driver::fail_write(41, 7);
    recording_driver::after_write(41, request_stop_by_sigterm);
    std::string program = std::string(DDSPULSE_EXAMPLES_DIR) + "/demo.toml";
    std::string receipt = (dir_ / "r.json").string();
    const char* argv[] = {"ddspulse-load", "--retries",     "2",
                          "--receipt",     receipt.c_str(), program.c_str()};
    std::istringstream in;
    std::ostringstream out, err;
    int status = ddspulse::load::run_load(6, argv, in, out, err, 0);
    recording_driver::reset();
    // The stop was asked for without a signal: the tool's catcher caught nothing.
    EXPECT_EQ(status, ddspulse::load::kExitFailed);
    EXPECT_EQ(err.str(), "ddspulse-load: " + program +
                             ": the load failed at instructions[0], write 41 to 50 (the failed "
                             "one among them): the driver returned 7\n"
                             "ddspulse-load: " +
                             program +
                             ": interrupted by SIGTERM before the opening of instructions, after "
                             "write 50: the board was halted and does not hold the program\n");
    std::string text = read_file(receipt);
    EXPECT_NE(text.find("\"result\": 7"), std::string::npos) << text;
    EXPECT_NE(text.find("\"signal\": 15"), std::string::npos) << text;
}

// A driver that is not the simulator is the board the user meant: a load says nothing of it.
TEST(DriverWarningTest, NoneWhenTheDriverIsNotTheSimulator) {
    recording_driver::reset();
    std::string program = std::string(DDSPULSE_EXAMPLES_DIR) + "/demo.toml";
    const char* argv[] = {"ddspulse-load", program.c_str()};
    std::istringstream in;
    std::ostringstream out, err;
    int status = ddspulse::load::run_load(2, argv, in, out, err, 0);
    recording_driver::reset();
    EXPECT_EQ(status, 0) << err.str();
    EXPECT_EQ(out.str(), "status: 0\n");
    EXPECT_EQ(err.str(), "");
}

// A driver that is neither the simulator nor the port-I/O driver (the maker's DLL, here the
// recording fake) gives its codes its own meanings: ours are not put on them. A code the board
// library also returns could be either's; a number that is no code of ours stands alone.
TEST(ForeignDriverResultTest, ItsCodesAreItsOwn) {
    struct Case {
        int result;
        const char* said;
    };
    const Case cases[] = {
        {-8, "the driver returned -8, the driver's own code; the board was halted"},
        {-1, "the driver returned -1, the driver's own code; the board was halted"},
        {-99,
         "the driver returned -99, the driver's own code or the board library's (an argument out "
         "of range; nothing was written); the board was halted"},
        {7, "the driver returned 7; the board was halted"},
    };
    std::string program = std::string(DDSPULSE_EXAMPLES_DIR) + "/demo.toml";
    for (const Case& c : cases) {
        recording_driver::reset();
        recording_driver::fail_write(41, c.result);
        const char* argv[] = {"ddspulse-load", program.c_str()};
        std::istringstream in;
        std::ostringstream out, err;
        int status = ddspulse::load::run_load(2, argv, in, out, err, 0);
        recording_driver::reset();
        EXPECT_EQ(status, ddspulse::load::kExitFailed);
        EXPECT_NE(err.str().find(c.said), std::string::npos) << c.result << ": " << err.str();
    }
}

using CreateNewFileTest = ScratchFolder;

int fifo_reader = -1;

// create_new_file on a name where something already is: it must fail and leave all as it was.
TEST_F(CreateNewFileTest, RefusesEveryExistingNameAndEveryLink) {
    struct Case {
        const char* what;
        void (*prepare)(const fs::path& dir);  // puts something at dir/"new"
        bool created;
    };
    const Case cases[] = {
        {"a new name", [](const fs::path&) {}, true},
        {"an existing file",
         [](const fs::path& dir) { std::ofstream(dir / "new") << "the user's data\n"; }, false},
        {"a link to an existing file",
         [](const fs::path& dir) {
             std::ofstream(dir / "victim") << "the user's data\n";
             fs::create_symlink(dir / "victim", dir / "new");
         },
         false},
        {"a dangling link",
         [](const fs::path& dir) { fs::create_symlink(dir / "victim", dir / "new"); }, false},
        {"a link to a folder",
         [](const fs::path& dir) {
             fs::create_directory(dir / "folder");
             fs::create_symlink(dir / "folder", dir / "new");
         },
         false},
        // A reader waits at the FIFO, so that an open that writes to it would not block.
        {"a FIFO",
         [](const fs::path& dir) {
             ASSERT_EQ(mkfifo((dir / "new").c_str(), 0600), 0);
             fifo_reader = ::open((dir / "new").c_str(), O_RDONLY | O_NONBLOCK);
             ASSERT_GE(fifo_reader, 0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        c.prepare(dir_);
        std::string victim_before = read_file(dir_ / "victim");
        std::string at_name_before =
            fs::is_regular_file(dir_ / "new") ? read_file(dir_ / "new") : "";
        std::string why;
        int fd = ddspulse::load::create_new_file((dir_ / "new").string(), why);
        EXPECT_EQ(fd >= 0, c.created) << why;
        if (fd >= 0 && c.created) {
            EXPECT_EQ(::write(fd, "x", 1), 1);
            ::close(fd);
            EXPECT_EQ(read_file(dir_ / "new"), "x");
            continue;
        }
        if (fd >= 0) ::close(fd);
        if (fifo_reader >= 0) ::close(fifo_reader);
        fifo_reader = -1;
        EXPECT_NE(why, "");
        EXPECT_EQ(fs::exists(fs::symlink_status(dir_ / "victim")), !victim_before.empty());
        EXPECT_EQ(read_file(dir_ / "victim"), victim_before);
        if (fs::is_regular_file(fs::symlink_status(dir_ / "new"))) {
            EXPECT_EQ(read_file(dir_ / "new"), at_name_before);
        }
    }
}

}  // namespace

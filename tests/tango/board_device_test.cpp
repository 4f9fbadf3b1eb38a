// The device's logic against the recording driver: what each request leaves the board and the
// journal as, what a client is told, and what a restart claims.
#include "board_device.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "recording_driver.h"
#include "test_files.h"

namespace {

using ddspulse::tango::BoardDevice;
using ddspulse::tango::DeviceSettings;
using ddspulse::tango::DeviceSnapshot;
using ddspulse::tango::DeviceState;
using ddspulse::tango::DriverFound;
using ddspulse::tango::DriverWanted;
using ddspulse::tango::LoadRequest;
using ddspulse::tango::Refused;
using ddspulse_tests::read_file;
using ddspulse_tests::TempFolder;
using ddspulse_tests::write_file;
namespace fs = std::filesystem;

// Read once at start-up. An unreadable file would give an empty string, and the loads below would
// then fail.
const std::string kDemo = read_file(DDSPULSE_EXAMPLES_DIR "/demo.toml");
// The number of kx_outp calls that one full load of the demo makes. The dry run must announce the
// same number, so a change to the demo program may have to change it here.
constexpr std::size_t kDemoWrites = 71;
const DriverFound kSimulator{"driver: /lib/libkxiodrv.so.1 (the board simulator)", true};

// The source is the name that problems are reported under, as in mine.toml:3.
LoadRequest named(const char* source) {
    LoadRequest request;
    request.source = source;
    return request;
}

// Each test gets an empty recorder and a folder of its own, so no journal carries over between
// tests. Devices are locals of the tests and go before the fixture does, which keeps the
// callback's pointer to it valid.
class BoardDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override { recording_driver::reset(); }

    DeviceSettings settings() const {
        DeviceSettings s;
        s.journal_path = journal().string();
        return s;
    }
    fs::path journal() const { return folder_.path() / "board.journal"; }

    std::unique_ptr<BoardDevice> device(DeviceSettings s) {
        // The callback keeps only the state of each snapshot, in the order reported.
        return std::make_unique<BoardDevice>(
            s, kSimulator, [this](const DeviceSnapshot& now) { seen_.push_back(now.state); });
    }
    std::unique_ptr<BoardDevice> device() { return device(settings()); }

    TempFolder folder_{"tango-device"};
    std::vector<DeviceState> seen_;
};

TEST_F(BoardDeviceTest, StartsIdleClaimingNothing) {
    auto board = device();
    DeviceSnapshot now = board->snapshot();
    EXPECT_EQ(now.state, DeviceState::on);
    EXPECT_EQ(now.sha256, "");
    EXPECT_EQ(now.loaded_at, "");
    EXPECT_EQ(now.last_receipt, "");
}

TEST_F(BoardDeviceTest, LoadHoldsTheProgramAndRecordsTheDriversSteps) {
    // No journal exists yet, so the load starts from the idle state.
    auto board = device();
    nlohmann::json receipt = nlohmann::json::parse(board->load(kDemo, LoadRequest{}));
    EXPECT_EQ(receipt["ok"], true);
    EXPECT_EQ(recording_driver::writes().size(), kDemoWrites);
    EXPECT_EQ(receipt["steps"].front(),
              nlohmann::json::parse(R"({"step":"open_driver","result":0})"));
    EXPECT_EQ(receipt["steps"].back(),
              nlohmann::json::parse(R"({"step":"read_status","result":0})"));
    DeviceSnapshot now = board->snapshot();
    EXPECT_EQ(now.state, DeviceState::standby);
    EXPECT_EQ(now.sha256, receipt["sha256"]);
    EXPECT_NE(now.loaded_at, "");
    EXPECT_EQ(nlohmann::json::parse(now.last_receipt), receipt);
    // The exact list also shows that building the device reports no state change, and that the
    // load reports its start before its end.
    EXPECT_EQ(seen_, (std::vector<DeviceState>{DeviceState::moving, DeviceState::standby}));
}

TEST_F(BoardDeviceTest, ProgramWithErrorsWritesNothingAndKeepsWhatTheBoardHolds) {
    auto board = device();
    board->load(kDemo, LoadRequest{});
    std::string held = board->snapshot().sha256;
    // Clears the recorder but not the device, so that the empty list below speaks of the second
    // load alone.
    recording_driver::reset();
    nlohmann::json receipt = nlohmann::json::parse(
        board->load("format = \"ddspulse-program\"\nversion = 1\nfoo = 1\n", named("mine.toml")));
    EXPECT_EQ(receipt["ok"], false);
    // The unknown key foo stands on the third line of the text, hence the 3.
    EXPECT_NE(receipt["problems"].dump().find("mine.toml:3"), std::string::npos);
    EXPECT_TRUE(recording_driver::writes().empty());
    EXPECT_EQ(board->snapshot().state, DeviceState::standby);
    EXPECT_EQ(board->snapshot().sha256, held);
    // The device is gone before the file is read, so this is what a restart would find: still the
    // first program, not the refused one.
    board.reset();
    EXPECT_NE(read_file(journal()).find("state: holds\nsha256: " + held), std::string::npos);
}

TEST_F(BoardDeviceTest, ProgramForAnotherBoardIsRefusedBeforeAnyWrite) {
    DeviceSettings s = settings();
    // Differs from the clock the demo is written for; the problem must name that setting.
    s.clock_mhz = 125.0;
    auto board = device(s);
    nlohmann::json receipt = nlohmann::json::parse(board->load(kDemo, LoadRequest{}));
    EXPECT_EQ(receipt["ok"], false);
    EXPECT_EQ(receipt["problems"][0]["where"], "board.clock_mhz");
    EXPECT_TRUE(recording_driver::writes().empty());
    EXPECT_EQ(board->snapshot().state, DeviceState::on);
}

TEST_F(BoardDeviceTest, FailedWriteFaultsTheBoardHaltedAndARestartStillFaults) {
    auto board = device();
    // Fails the 45th kx_outp call since the reset, once. The receipt calls it write 41 of the
    // first instruction, as the two numbers do not count from the same write; added or removed
    // writes can shift either. As a single failure is enough to fail the load, the default
    // settings must not retry.
    recording_driver::fail_write(45, 7);
    nlohmann::json receipt = nlohmann::json::parse(board->load(kDemo, LoadRequest{}));
    EXPECT_EQ(receipt["ok"], false);
    EXPECT_EQ(receipt["failure"]["write"], 41);
    DeviceSnapshot now = board->snapshot();
    EXPECT_EQ(now.state, DeviceState::fault);
    EXPECT_EQ(now.sha256, "");
    EXPECT_NE(now.status.find("instructions[0], write 41, result 7"), std::string::npos)
        << now.status;
    EXPECT_NE(now.status.find("may hold part of a program"), std::string::npos);
    // The first device has to go before the next is built: a second one in the same process faults
    // for that reason alone, which would hide what the journal says.
    board.reset();
    auto restarted = device();
    EXPECT_EQ(restarted->snapshot().state, DeviceState::fault);
    EXPECT_EQ(restarted->snapshot().sha256, "");
}

TEST_F(BoardDeviceTest, RetriesComeFromTheRequestElseTheSettings) {
    DeviceSettings s = settings();
    // One retry is enough, as only the 45th call fails and the repeated write has a later number.
    s.retries = 1;
    auto board = device(s);
    recording_driver::fail_write(45, 7);
    EXPECT_EQ(nlohmann::json::parse(board->load(kDemo, LoadRequest{}))["ok"], true);
    // Starts the write count from 1 again, so that the same call can be made to fail in the second
    // load.
    recording_driver::reset();
    recording_driver::fail_write(45, 7);
    LoadRequest none;
    // An explicit 0 must win over the setting of 1: it is a value, not the same as leaving retries
    // out.
    none.retries = 0;
    EXPECT_EQ(nlohmann::json::parse(board->load(kDemo, none))["ok"], false);
}

TEST_F(BoardDeviceTest, RunNeedsAKnownProgramAndHaltForgetsIt) {
    auto board = device();
    EXPECT_THROW(board->run(), Refused);
    // The refusal must come before the board is touched.
    EXPECT_TRUE(recording_driver::writes().empty());
    board->load(kDemo, LoadRequest{});
    board->run();
    EXPECT_EQ(board->snapshot().state, DeviceState::running);
    EXPECT_EQ(board->read_status(), 0);
    // After a halt the device no longer claims a program: digest and load time are both empty, and
    // the journal goes back to idle.
    board->halt();
    EXPECT_EQ(board->snapshot().state, DeviceState::on);
    EXPECT_EQ(board->snapshot().sha256, "");
    EXPECT_EQ(board->snapshot().loaded_at, "");
    board.reset();
    EXPECT_NE(read_file(journal()).find("state: idle"), std::string::npos);
}

TEST_F(BoardDeviceTest, LoadWithRunLeavesTheBoardRunning) {
    auto board = device();
    LoadRequest request;
    // The same load without this ends in standby.
    request.run = true;
    board->load(kDemo, request);
    EXPECT_EQ(board->snapshot().state, DeviceState::running);
}

TEST_F(BoardDeviceTest, JournalThatCannotBeWrittenRefusesTheLoadBeforeAnyWrite) {
    DeviceSettings s = settings();
    // The parent folder does not exist, so no journal can be made there. The device still starts
    // as on; the refusal comes with the load, and must leave the state unchanged.
    s.journal_path = (folder_.path() / "no such folder" / "board.journal").string();
    auto board = device(s);
    EXPECT_THROW(board->load(kDemo, LoadRequest{}), Refused);
    EXPECT_TRUE(recording_driver::writes().empty());
    EXPECT_EQ(board->snapshot().state, DeviceState::on);
}

// What a restart claims for each journal found beside the state.
struct StartCase {
    const char* name;
    // An empty string is not the same as null: it makes an empty file, which is a damaged journal
    // and a fault.
    const char* journal;  // nullptr: none
    DeviceState state;
    const char* status;  // a part of the status
};

// Lets GoogleTest print the case by name when it fails.
void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.name;
}

class BoardDeviceStartTest : public BoardDeviceTest,
                             public ::testing::WithParamInterface<StartCase> {};

TEST_P(BoardDeviceStartTest, StartsAsTheJournalSays) {
    const StartCase& c = GetParam();
    // Written before the device is built, since the journal is read at the start. The text ends at
    // its first zero byte, so a case cannot hold one.
    if (c.journal) write_file(journal(), c.journal);
    auto board = device();
    DeviceSnapshot now = board->snapshot();
    EXPECT_EQ(now.state, c.state);
    EXPECT_NE(now.status.find(c.status), std::string::npos) << now.status;
    // Holds for every case, also for a journal that names a program: a restart cannot know that
    // the board still has it.
    EXPECT_EQ(now.sha256, "");
}

// 64 characters, the length of a SHA-256 digest in hex.
const std::string kSha(64, 'a');
// Has to live as long as the test cases do, because the table keeps only a pointer to its
// characters.
const std::string kHolds = "ddspulse-tango journal 1\nstate: holds\nsha256: " + kSha +
                           "\nloaded_at: 2026-01-01T00:00:00Z\n";

// Well-formed journals that say idle or holds start as on. An unfinished or failed load, and each
// kind of damaged journal, start as a fault whose status names the reason.
INSTANTIATE_TEST_SUITE_P(
    Journals, BoardDeviceStartTest,
    ::testing::Values(
        StartCase{"none", nullptr, DeviceState::on, "idle"},
        StartCase{"holds", kHolds.c_str(), DeviceState::on, "idle"},
        StartCase{"idle", "ddspulse-tango journal 1\nstate: idle\nsha256: \nloaded_at: \n",
                  DeviceState::on, "idle"},
        StartCase{"loading", "ddspulse-tango journal 1\nstate: loading\nsha256: \nloaded_at: \n",
                  DeviceState::fault, "stopped in the middle of a load"},
        StartCase{"failed", "ddspulse-tango journal 1\nstate: failed\nsha256: \nloaded_at: \n",
                  DeviceState::fault, "the last load failed"},
        StartCase{"empty", "", DeviceState::fault, "is not one"},
        StartCase{"other heading", "journal 2\nstate: idle\nsha256: \nloaded_at: \n",
                  DeviceState::fault, "first line"},
        StartCase{"unknown state", "ddspulse-tango journal 1\nstate: fine\nsha256: \nloaded_at: \n",
                  DeviceState::fault, "none of idle"},
        StartCase{"holds without its program",
                  "ddspulse-tango journal 1\nstate: holds\nsha256: \nloaded_at: \n",
                  DeviceState::fault, "does not fit"},
        StartCase{"cut short", "ddspulse-tango journal 1\nstate: loading\n", DeviceState::fault,
                  "not four lines"},
        StartCase{"binary", "ddspulse-tango journal 1\nstate: idle\nsha256: \nloaded_at: \x01\n",
                  DeviceState::fault, "plain text"}),
    [](const auto& info) {
        // Test names may not hold spaces, so "cut short" becomes cut_short.
        std::string name = info.param.name;
        for (char& ch : name) {
            if (ch == ' ') ch = '_';
        }
        return name;
    });

TEST_F(BoardDeviceTest, JournalIsNeverReadOrWrittenThroughASymbolicLink) {
    fs::path elsewhere = folder_.path() / "elsewhere";
    write_file(elsewhere, "someone's file\n");
    // The link is in place before the device starts, so both the read at the start and the write
    // for the load meet it.
    fs::create_symlink(elsewhere, journal());
    auto board = device();
    EXPECT_EQ(board->snapshot().state, DeviceState::fault);
    EXPECT_NE(board->snapshot().status.find("symbolic link"), std::string::npos);
    EXPECT_THROW(board->load(kDemo, LoadRequest{}), Refused);
    EXPECT_TRUE(recording_driver::writes().empty());
    // The link's target must be unchanged after both refusals.
    EXPECT_EQ(read_file(elsewhere), "someone's file\n");
}

// Another server on the same journal: its record would stand for this one's load, and a restart
// after a kill mid-load would claim nothing. The lock is a process's, as flock(2) takes it.
TEST_F(BoardDeviceTest, JournalLockedByAnotherServerLeavesTheBoardAlone) {
    std::string lock = journal().string() + ".lock";
    write_file(lock, "");
    // flock ties a lock to the open file description, so a descriptor opened here conflicts with
    // the device's own even within one process, and can play the other server.
    int other = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // LOCK_NB makes a lock that is already taken fail the test instead of hanging it.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    {
        // The inner block ends this device before the next is built, so the second one is not
        // refused as another device of the process.
        auto board = device();
        EXPECT_EQ(board->snapshot().state, DeviceState::fault);
        EXPECT_NE(board->snapshot().status.find("another server holds its lock"),
                  std::string::npos);
        EXPECT_THROW(board->load(kDemo, LoadRequest{}), Refused);
        EXPECT_TRUE(recording_driver::writes().empty());
    }
    ::close(other);
    // The lock file is still there, but closing the descriptor released the lock, and a fresh
    // device works normally.
    auto board = device();
    EXPECT_EQ(board->snapshot().state, DeviceState::on);
    board->load(kDemo, LoadRequest{});
    EXPECT_EQ(board->snapshot().state, DeviceState::standby);
}

TEST_F(BoardDeviceTest, LoadAfterAFaultClearsIt) {
    write_file(journal(), "ddspulse-tango journal 1\nstate: loading\nsha256: \nloaded_at: \n");
    auto board = device();
    // An assertion that stops the test, as the load below shows a recovery only if the fault was
    // there first.
    ASSERT_EQ(board->snapshot().state, DeviceState::fault);
    board->load(kDemo, LoadRequest{});
    EXPECT_EQ(board->snapshot().state, DeviceState::standby);
}

TEST_F(BoardDeviceTest, DriverOtherThanTheOneAskedForIsNotOpened) {
    DeviceSettings s = settings();
    // Asks for the board while every device here is given kSimulator, so the two disagree.
    s.driver = DriverWanted::board;
    auto board = device(s);
    EXPECT_EQ(board->snapshot().state, DeviceState::fault);
    EXPECT_NE(board->snapshot().status.find("simulator"), std::string::npos);
    EXPECT_THROW(board->load(kDemo, LoadRequest{}), Refused);
    // Even a halt is refused, as it would have to go through the wrong driver.
    EXPECT_THROW(board->halt(), Refused);
    EXPECT_TRUE(recording_driver::writes().empty());
}

TEST_F(BoardDeviceTest, SecondDeviceOfTheProcessDoesNotDriveTheBoard) {
    auto first = device();
    DeviceSettings s = settings();
    // A journal of its own rules out the journal's lock as the cause of the fault.
    s.journal_path = (folder_.path() / "second.journal").string();
    auto second = device(s);
    EXPECT_EQ(second->snapshot().state, DeviceState::fault);
    EXPECT_THROW(second->load(kDemo, LoadRequest{}), Refused);
    EXPECT_TRUE(recording_driver::writes().empty());
    // The refused device must not disturb the one that drives the board.
    EXPECT_EQ(first->snapshot().state, DeviceState::on);
}

TEST_F(BoardDeviceTest, CheckIsTheDryRunAndNeverReachesTheBoard) {
    auto board = device();
    nlohmann::json dry = nlohmann::json::parse(board->check(kDemo, "demo.toml"));
    EXPECT_EQ(dry["ok"], true);
    // Ties the dry run to the real load, which makes exactly this many writes.
    EXPECT_EQ(dry["board"]["writes"], kDemoWrites);
    EXPECT_TRUE(recording_driver::writes().empty());
    EXPECT_EQ(board->snapshot().state, DeviceState::on);
}

}  // namespace

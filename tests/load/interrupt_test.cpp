// SIGINT, SIGTERM, SIGHUP or SIGQUIT sent by another process in the middle of a long load:
// ddspulse-load stops between two words, halts the board, writes the receipt whole with the
// interruption in it, says so and exits with 128 + the signal, leaving no temporary file.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "load_test_support.h"

extern char** environ;

namespace load_test {
namespace {

namespace fs = std::filesystem;

#ifdef DDSPULSE_INTERRUPTED_INSTRUCTIONS
constexpr int kInstructions = DDSPULSE_INTERRUPTED_INSTRUCTIONS;
#else
constexpr int kInstructions = 100000;
#endif
const std::string kHaltLine = "kx_outp 0x0340 0x00 -> 0";

std::string long_program() {
    std::ostringstream text;
    text << "format = \"ddspulse-program\"\nversion = 1\nfrequency_registers = [6.25]\n"
            "phase_bank_a = [0.0]\nphase_bank_b = [0.0]\n[board]\nclock_mhz = 100.0\n";
    for (int k = 0; k < kInstructions; ++k) {
        text << "[[instructions]]\nfrequency_register = 0\nphase_a_register = 0\n"
                "phase_b_register = 0\nchannel_a = true\nchannel_b = false\nopcode = 0\n"
                "length_ns = "
             << 1000 + k % 7 * 10 << "\n";
    }
    return text.str();
}

class InterruptTest : public LoadTest {
  protected:
    // Starts the tool on the long program with the simulator tracing; its pid.
    pid_t start(const std::string& program, const std::string& receipt) {
        std::vector<std::string> settings;
        for (char** variable = environ; *variable; ++variable) {
            if (std::string(*variable).rfind("KXIODRV_", 0) != 0) settings.push_back(*variable);
        }
        settings.push_back("KXIODRV_TRACE=" + trace().string());
        std::vector<char*> env;
        for (std::string& s : settings) env.push_back(s.data());
        env.push_back(nullptr);
        std::vector<std::string> args = {DDSPULSE_LOAD_PROGRAM, "--receipt", receipt, program};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, (dir_ / "out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, 2, (dir_ / "err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), env.data()), 0);
        posix_spawn_file_actions_destroy(&files);
        return pid;
    }

    fs::path trace() const { return dir_ / "trace.txt"; }

    // Waits until the trace holds its first 64 KiB of lines: the load is under way. False when
    // the tool exited first.
    bool load_under_way(pid_t pid) {
        constexpr std::size_t kEnough = 65536;
        for (int wait = 0; wait < 60000; ++wait) {
            std::string head(kEnough, '\0');
            std::ifstream file(trace(), std::ios::binary);
            file.read(head.data(), static_cast<std::streamsize>(kEnough));
            if (file.gcount() == static_cast<std::streamsize>(kEnough) &&
                head.find('\0') == std::string::npos) {
                return true;
            }
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
};

TEST_F(InterruptTest, SignalMidLoadHaltsTheBoardAndRecordsIt) {
    std::string program = program_file("long.toml", long_program());
    struct Signal {
        int number;
        const char* name;
    };
    for (const Signal& s : {Signal{SIGINT, "SIGINT"}, Signal{SIGTERM, "SIGTERM"},
                            Signal{SIGHUP, "SIGHUP"}, Signal{SIGQUIT, "SIGQUIT"}}) {
        SCOPED_TRACE(s.name);
        int signal_number = s.number;
        std::string receipt = (dir_ / "receipt.json").string();
        nlohmann::json r;
        int status = 0;
        // The load may, on a slow machine, end before the signal: it is then sent again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            fs::remove(receipt);
            fs::remove(trace());
            pid_t pid = start(program, receipt);
            ASSERT_GT(pid, 0);
            ASSERT_TRUE(load_under_way(pid)) << read_file(dir_ / "err");
            ASSERT_EQ(kill(pid, signal_number), 0);
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(fs::exists(receipt)) << read_file(dir_ / "err");
            r = nlohmann::json::parse(read_file(receipt));
            if (!r["interrupted"].is_null()) break;
        }
        ASSERT_FALSE(r["interrupted"].is_null()) << "the load ended before the signal, 3 times";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal_number);
        std::string err = read_file(dir_ / "err");
        EXPECT_NE(err.find(std::string("interrupted by ") + s.name + " before instructions["),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("the board was halted and does not hold the program"), std::string::npos)
            << err;
        EXPECT_EQ(r["ok"], false);
        EXPECT_EQ(r["failure"], nullptr);
        EXPECT_EQ(r["interrupted"]["signal"], signal_number);
        EXPECT_EQ(r["interrupted"]["memory"], "instructions");
        EXPECT_EQ(r["interrupted"]["operation"], "word");
        // Every write made, whole words only, and then the halt as the last.
        std::vector<std::string> writes = write_lines(read_file(trace()));
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.back(), kHaltLine);
        long long made = r["interrupted"]["after_write"].get<long long>();
        EXPECT_EQ(static_cast<long long>(writes.size()), made + 1);
        EXPECT_EQ(r["writes"], made + 1);
        // The words sent: one opening and register per bank, the instruction memory's opening,
        // then `entry` instructions of ten bytes.
        long long entry = r["interrupted"]["entry"].get<long long>();
        EXPECT_EQ(made, 3 * (4 + 4) + 4 + entry * 10);
        std::vector<std::string> left;
        for (const auto& file : fs::directory_iterator(dir_)) {
            left.push_back(file.path().filename().string());
        }
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"err", "long.toml", "out", "receipt.json",
                                                  "trace.txt"}));
    }
}

}  // namespace
}  // namespace load_test

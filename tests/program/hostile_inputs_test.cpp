// Every row of the table of hostile inputs, through ddspulse-load (--check and a load against
// the simulator), ddspulse-inspect for traces, and the C interface: the exit status or "ok", the
// first message's words and line, nothing of the user's changed, no byte on the bus for a
// refused program, and all of it inside a memory and time limit that only a crash or a blow-up
// reaches.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ddspulse/program.h"
#include "hostile_inputs.h"
#include "recording_driver.h"
#include "test_files.h"
#include "test_processes.h"

namespace {

namespace fs = std::filesystem;
using hostile::Row;

// Under AddressSanitizer the address space is its own to reserve: only the time is bounded.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimitMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLimitMemory = false;
#else
constexpr bool kLimitMemory = true;
#endif
#else
constexpr bool kLimitMemory = true;
#endif
constexpr long long kMemoryLimitKb = 4LL << 20;  // 4 GB
constexpr int kSecondsLimit = 120;

using ddspulse_tests::read_file;
using ddspulse_tests::write_file;

// Every file of a folder with its bytes.
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        files[fs::relative(entry.path(), folder).string()] =
            entry.is_regular_file() ? read_file(entry.path()) : "(not a file)";
    }
    return files;
}

using ddspulse_tests::shell_quoted;

struct ToolRun {
    int status;  // 128 + the signal when it did not exit by itself
    std::string err;
};

// Runs a tool in `folder` with its standard input from `input`, inside the limits.
ToolRun run_tool(const fs::path& folder, const std::string& environment, const std::string& tool,
                 const std::vector<std::string>& args, const fs::path& input, const fs::path& err) {
    std::string command = "cd " + shell_quoted(folder.string()) + " && ";
    if (kLimitMemory) command += "ulimit -v " + std::to_string(kMemoryLimitKb) + " && ";
    command += "exec env " + environment + " timeout -s KILL " + std::to_string(kSecondsLimit) +
               " " + shell_quoted(tool);
    for (const std::string& a : args) command += " " + shell_quoted(a);
    command +=
        " < " + shell_quoted(input.string()) + " > /dev/null 2> " + shell_quoted(err.string());
    int status = std::system(command.c_str());
    ToolRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.err = read_file(err);
    return run;
}

std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// The first message has the row's words and, where the row gives one, its line.
void expect_message(const Row& row, const std::string& message, const std::string& name) {
    for (const std::string& word : row.words) {
        EXPECT_NE(message.find(word), std::string::npos) << "no \"" << word << "\" in: " << message;
    }
    if (row.line) {
        std::string place = name + ":" + std::to_string(*row.line) + ":";
        EXPECT_NE(message.find(place), std::string::npos)
            << "no \"" << place << "\" in: " << message;
    }
}

class HostileInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory(user_ = scratch_ / "user");
        fs::create_directory(board_ = scratch_ / "board");
    }

    // The row's input where the user keeps it: the named file, or a file given on standard input.
    fs::path place_input(const Row& row) {
        fs::path path = user_ / (row.file == "-" ? "given-on-standard-input" : row.file);
        write_file(path, row.input);
        return path;
    }

    ddspulse_tests::TempFolder folder_{"ddspulse-hostile"};
    fs::path scratch_ = folder_.path();
    fs::path user_, board_;
};

TEST_F(HostileInputTest, TheToolsRefuseEachInBoundedTimeAndMemory) {
    for (const Row& row : hostile::rows()) {
        SCOPED_TRACE(row.name);
        fs::path input = place_input(row);
        auto before = contents(user_);
        std::string stdin_from = row.file == "-" ? input.string() : "/dev/null";
        std::string argument = row.file == "-" ? "-" : row.file;
        fs::path err = scratch_ / "err";
        if (row.trace) {
            if (std::string(DDSPULSE_INSPECT_PROGRAM).empty()) continue;  // not part of the build
            ToolRun run =
                run_tool(user_, "", DDSPULSE_INSPECT_PROGRAM, {argument}, stdin_from, err);
            EXPECT_EQ(run.status, row.status) << run.err;
            expect_message(row, first_line(run.err), argument == "-" ? "standard input" : argument);
            EXPECT_EQ(contents(user_), before);
            continue;
        }
        std::string name = row.file == "-" ? "standard input" : row.file;
        ToolRun check =
            run_tool(user_, "", DDSPULSE_LOAD_PROGRAM, {"--check", argument}, stdin_from, err);
        EXPECT_EQ(check.status, row.status) << check.err;
        if (row.status != 0) expect_message(row, first_line(check.err), name);
        EXPECT_EQ(contents(user_), before);

        fs::path trace = board_ / "trace.txt";
        fs::remove(trace);
        ToolRun load = run_tool(user_, "KXIODRV_TRACE=" + shell_quoted(trace.string()),
                                DDSPULSE_LOAD_PROGRAM, {argument}, stdin_from, err);
        EXPECT_EQ(load.status, row.status) << load.err;
        if (row.status != 0) {
            expect_message(row, first_line(load.err), name);
            EXPECT_EQ(read_file(trace).find("kx_outp"), std::string::npos) << "the bus was written";
        } else {
            EXPECT_NE(read_file(trace).find("kx_outp"), std::string::npos) << "nothing was loaded";
        }
        EXPECT_EQ(contents(user_), before);
        fs::remove(input);
    }
}

// Takes the library's report and frees it.
nlohmann::json taken(char* text) {
    EXPECT_NE(text, nullptr) << "no report: out of memory";
    if (!text) return nlohmann::json::object();
    nlohmann::json report = nlohmann::json::parse(text);
    ddspulse_program_free(text);
    return report;
}

TEST_F(HostileInputTest, TheCInterfaceRefusesEachInBoundedMemory) {
    if (kLimitMemory) {
        rlimit limit{static_cast<rlim_t>(kMemoryLimitKb) * 1024,
                     static_cast<rlim_t>(kMemoryLimitKb) * 1024};
        ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    }
    for (const Row& row : hostile::rows()) {
        if (row.trace) continue;
        SCOPED_TRACE(row.name);
        const char* format = hostile::format_of(row.file);
        recording_driver::reset();
        const std::string& text = row.input;
        nlohmann::json reports[] = {
            taken(ddspulse_program_check_n(text.data(), text.size(), format, row.file.c_str())),
            taken(ddspulse_program_dry_run_n(text.data(), text.size(), format, row.file.c_str())),
            taken(ddspulse_program_load_n(text.data(), text.size(), format, row.file.c_str(),
                                          nullptr))};
        for (const nlohmann::json& report : reports) {
            EXPECT_EQ(report.value("ok", false), row.status == 0) << report.dump().substr(0, 400);
            if (row.status == 0) continue;
            ASSERT_FALSE(report["problems"].empty());
            const nlohmann::json& first = report["problems"][0];
            expect_message(row, first["message"].get<std::string>(), row.file);
            if (row.line) {
                EXPECT_EQ(first["line"], *row.line);
            }
        }
        if (row.status == 0) {
            EXPECT_EQ(reports[2]["writes"], recording_driver::writes().size());
            EXPECT_FALSE(recording_driver::writes().empty());
        } else {
            EXPECT_TRUE(recording_driver::writes().empty()) << "the bus was written";
        }
    }
}

// A program file larger than the memory limit (a sparse file: it takes no room on the disk):
// ddspulse-load refuses it as a file it cannot read, by name and on standard input, and does not
// end in a crash.
TEST_F(HostileInputTest, AProgramLargerThanTheMemoryIsRefused) {
    if (!kLimitMemory) GTEST_SKIP() << "the sanitizers' memory cannot be limited";
    fs::path huge = user_ / "huge.toml";
    { std::ofstream(huge.string()); }
    fs::resize_file(huge, static_cast<std::uintmax_t>(kMemoryLimitKb) * 1024 * 2);
    fs::path err = scratch_ / "err";
    for (const std::string& argument : {std::string("huge.toml"), std::string("-")}) {
        SCOPED_TRACE(argument);
        ToolRun run = run_tool(user_, "", DDSPULSE_LOAD_PROGRAM, {"--check", argument},
                               argument == "-" ? huge : fs::path("/dev/null"), err);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("it is too large for this computer's memory"), std::string::npos)
            << run.err;
    }
}

// A program that is read whole within the memory limit but whose parse needs more (a text of
// 100 MB in one string, under a limit of 256 MB): refused as too large, not a crash.
TEST_F(HostileInputTest, AProgramWhoseParseTakesMoreThanTheMemoryIsRefused) {
    if (!kLimitMemory) GTEST_SKIP() << "the sanitizers' memory cannot be limited";
    constexpr long long kLimitKb = 256 << 10;
    fs::path big = user_ / "big.toml";
    write_file(big, "format = \"ddspulse-program\"\nversion = 1\nframe = \"" +
                        std::string(100u << 20, 'a') + "\"\n");
    std::string command = "cd " + shell_quoted(user_.string()) + " && ulimit -v " +
                          std::to_string(kLimitKb) + " && exec " +
                          shell_quoted(DDSPULSE_LOAD_PROGRAM) + " --check big.toml 2> err";
    int status = std::system(command.c_str());
    std::string err = read_file(user_ / "err");
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 2) << err;
    EXPECT_NE(err.find("cannot read the program \"big.toml\": it is too large for this computer's "
                       "memory"),
              std::string::npos)
        << err;
}

}  // namespace

// A failure injected at every write of the example program, once or for good, with and without
// a retry: the tool either leaves the board holding the program and exits 0, or names the
// failed write and exits nonzero. Never 0 with a wrong board.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "load_test_support.h"

namespace load_test {
namespace {

const std::string kDemo = std::string(DDSPULSE_EXAMPLES_DIR) + "/demo.toml";
constexpr int kDemoWrites = 71;

// The words of each memory, as the dry run plans them or as ddspulse-inspect reads them back.
std::vector<std::string> memory_words(const nlohmann::json& board) {
    std::vector<std::string> words;
    for (const char* bank : {"frequency_registers", "phase_bank_a", "phase_bank_b"}) {
        for (const auto& reg : board[bank])
            words.push_back(std::string(bank) + " " + reg["word_hex"].get<std::string>());
    }
    for (const auto& ins : board["instructions"]) {
        words.push_back("instruction " + ins["control_word_hex"].get<std::string>() + " " +
                        ins["opcode_word_hex"].get<std::string>() + " " +
                        std::to_string(ins["length_count"].get<long long>()));
    }
    return words;
}

class BusFailureTest : public LoadTest {
  protected:
    std::vector<std::string> planned() {
        ToolRun dry = load({"--check", "--format", "json", kDemo});
        return memory_words(nlohmann::json::parse(dry.out)["board"]);
    }
    std::vector<std::string> held(const std::string& trace) {
        ToolRun run = inspect(trace, {"--clock-mhz", "100", "--format", "json"});
        return memory_words(nlohmann::json::parse(run.out));
    }
};

TEST_F(BusFailureTest, EveryWriteFailedOnceOrForGoodWithAndWithoutARetry) {
    std::vector<std::string> program = planned();
    ASSERT_EQ(program.size(), 9u);
    std::regex named_write("write ([0-9]+)(?: to ([0-9]+))?");
    for (int fail_at = 1; fail_at <= kDemoWrites; ++fail_at) {
        for (bool sticky : {false, true}) {
            for (int retries : {0, 1}) {
                SCOPED_TRACE("KXIODRV_FAIL_AT=" + std::to_string(fail_at) +
                             (sticky ? " sticky" : "") + " --retries " + std::to_string(retries));
                std::string receipt = (dir_ / "receipt.json").string();
                ToolRun run =
                    load({"--retries", std::to_string(retries), "--receipt", receipt, kDemo},
                         {"KXIODRV_FAIL_AT=" + std::to_string(fail_at),
                          std::string("KXIODRV_FAIL_STICKY=") + (sticky ? "1" : "0")});
                // The library does not say where within a word it stopped: the receipt's count
                // is a range that holds the writes the driver saw.
                nlohmann::json r = nlohmann::json::parse(read_file(receipt));
                long long made = static_cast<long long>(write_lines(run.trace).size());
                EXPECT_LE(r["writes_at_least"].get<long long>(), made);
                EXPECT_GE(r["writes"].get<long long>(), made);
                bool recovers = !sticky && retries > 0;
                if (recovers) {
                    EXPECT_EQ(run.status, 0) << run.err;
                    EXPECT_EQ(run.out, "status: 0\n");
                    EXPECT_EQ(held(run.trace), program);
                    continue;
                }
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.out, "") << "a failed load must not print a status line";
                std::smatch m;
                ASSERT_TRUE(std::regex_search(run.err, m, named_write)) << run.err;
                EXPECT_LE(std::stoi(m[1]), fail_at);
                EXPECT_GE(std::stoi(m[2].matched ? m[2].str() : m[1].str()), fail_at);
                EXPECT_NE(run.err.find("the driver returned 1"), std::string::npos) << run.err;
                EXPECT_NE(run.err.find("does not hold the program"), std::string::npos);
                std::string halted =
                    sticky ? "could not be halted either (result 1)" : "was halted";
                EXPECT_NE(run.err.find(halted), std::string::npos) << run.err;
                std::vector<std::string> writes = write_lines(run.trace);
                if (!sticky) {
                    // The load stops at the failed call; the halt is the only write after it.
                    EXPECT_EQ(writes.back(), "kx_outp 0x0340 0x00 -> 0");
                    EXPECT_LE(writes.size(), static_cast<std::size_t>(fail_at) + 1 + 9);
                }
            }
        }
    }
}

// A retry sends the failed memory again from its opening, and only that memory.
TEST_F(BusFailureTest, RetryResendsTheFailedMemoryFromItsStart) {
    // Write 15 is the target write of phase bank A's opening: the opening fails there.
    ToolRun run = load({"--retries", "1", kDemo}, {"KXIODRV_FAIL_AT=15"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> writes = write_lines(run.trace);
    std::vector<std::string> golden = write_lines(read_file(DDSPULSE_GOLDEN_TRACE));
    ASSERT_EQ(writes.size(), golden.size() + 3);
    EXPECT_EQ(writes[12], "kx_outp 0x0340 0x00 -> 0");
    EXPECT_EQ(writes[14], "kx_outp 0x0343 0x02 -> 1");
    std::vector<std::string> after(writes.begin() + 15, writes.end());
    EXPECT_EQ(after, std::vector<std::string>(golden.begin() + 12, golden.end()));
}

TEST_F(BusFailureTest, RetriesAreAWholeNumberFromZeroToAHundred) {
    for (const char* retries : {"-1", "101", "1.5", "01", "two", ""}) {
        SCOPED_TRACE(retries);
        ToolRun run = load({"--retries", retries, kDemo});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("--retries \"" + std::string(retries) +
                               "\": expected a whole number in decimal without a sign or a "
                               "leading zero, from 0 to 100"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.trace, "");
    }
}

}  // namespace
}  // namespace load_test

// A stop request during a load, through the C interface against the recording fake: the load
// stops between two calls of the board library, halts the board and says where it stopped; a
// signal does the same with "stop_on_signals", and leaves the process's own handling in place.
#include <gtest/gtest.h>

#include <csignal>
#include <nlohmann/json.hpp>

#include "ddspulse/program.h"
#include "demo_program.h"
#include "recording_driver.h"
#include "word_layout.h"

namespace {

namespace layout = ddspulse::layout;
using recording_driver::PortWrite;

const std::string& kDemo = program_test::kDemoToml;
const PortWrite kHalt{0x340 + layout::kHaltWrites[0].offset, layout::kHaltWrites[0].value};

nlohmann::json load(const char* options) {
    char* text = ddspulse_program_load(kDemo.c_str(), "toml", "demo", options);
    EXPECT_NE(text, nullptr);
    if (!text) return nullptr;
    nlohmann::json receipt = nlohmann::json::parse(text);
    ddspulse_program_free(text);
    return receipt;
}

// One call of the board library in a load, and the number of its last write.
struct Call {
    nlohmann::json interruption;  // what the receipt says when the load stops before it
    long long last_write;
};

// The demo's calls in order, from the memories its receipt lists.
std::vector<Call> demo_calls(bool run) {
    recording_driver::reset();
    nlohmann::json receipt = load(nullptr);
    std::vector<Call> calls;
    long long written = 0;
    auto add = [&](const std::string& memory, nlohmann::json entry, const char* operation,
                   long long writes) {
        calls.push_back({{{"signal", SIGTERM},
                          {"after_write", written},
                          {"memory", memory},
                          {"entry", entry},
                          {"operation", operation}},
                         written + writes});
        written += writes;
    };
    for (const char* memory :
         {"frequency_registers", "phase_bank_a", "phase_bank_b", "instructions"}) {
        bool instructions = std::string(memory) == "instructions";
        add(memory, nullptr, "opening", layout::begin_load_writes(TARGET_INSTRUCTIONS).size());
        for (std::size_t k = 0; k < receipt[memory].size(); ++k) {
            add(memory, k, "word",
                instructions ? layout::kInstructionWordBytes : layout::kRegisterWordBytes);
        }
    }
    add("instructions", nullptr, "end_load", layout::kEndLoadWrites.size());
    if (run) add("run", nullptr, "run", layout::kRunWrites.size());
    return calls;
}

void request_stop_by_sigterm() {
    ddspulse_program_request_stop(SIGTERM);
}

class StopTest : public ::testing::Test {
  protected:
    void SetUp() override { recording_driver::reset(); }
};

TEST_F(StopTest, StopsAfterTheCallInProgressAndHalts) {
    for (bool run : {false, true}) {
        std::vector<Call> calls = demo_calls(run);
        recording_driver::reset();
        load(run ? R"({"run": true})" : nullptr);
        const std::vector<PortWrite> all = recording_driver::writes();
        ASSERT_EQ(static_cast<long long>(all.size()), calls.back().last_write);
        // A request during a call's writes stops the load before the next call.
        for (std::size_t c = 0; c + 1 < calls.size(); ++c) {
            for (long long n = c == 0 ? 1 : calls[c - 1].last_write + 1; n <= calls[c].last_write;
                 ++n) {
                SCOPED_TRACE("stop requested at write " + std::to_string(n) +
                             (run ? " with the run" : ""));
                recording_driver::reset();
                recording_driver::after_write(static_cast<std::size_t>(n), request_stop_by_sigterm);
                nlohmann::json receipt = load(run ? R"({"run": true})" : nullptr);
                EXPECT_EQ(receipt["ok"], false);
                EXPECT_EQ(receipt["failure"], nullptr);
                EXPECT_EQ(receipt["interrupted"], calls[c + 1].interruption);
                std::vector<PortWrite> expected(all.begin(), all.begin() + calls[c].last_write);
                expected.push_back(kHalt);
                EXPECT_EQ(recording_driver::writes(), expected);
                EXPECT_EQ(receipt["steps"].back()["step"], "halt");
                // A memory stopped within its words is the step marked; no other is.
                std::vector<std::string> marked;
                for (const auto& step : receipt["steps"]) {
                    if (step.value("interrupted", false)) marked.push_back(step["memory"]);
                }
                const nlohmann::json& stop = calls[c + 1].interruption;
                EXPECT_EQ(marked, stop["operation"] == "word"
                                      ? std::vector<std::string>{stop["memory"]}
                                      : std::vector<std::string>{});
            }
        }
    }
}

TEST_F(StopTest, RequestBeforeTheLoadWritesOnlyTheHalt) {
    ddspulse_program_request_stop(SIGINT);
    nlohmann::json receipt = load(nullptr);
    EXPECT_EQ(receipt["interrupted"], nlohmann::json::parse(R"({"signal": 2, "after_write": 0,
                  "memory": "frequency_registers", "entry": null, "operation": "opening"})"));
    EXPECT_EQ(recording_driver::writes(), std::vector<PortWrite>{kHalt});
}

// Acted on or not (it came after the last call), a request ends with the load it came in.
TEST_F(StopTest, ARequestIsClearedWhenTheLoadReturns) {
    long long last = demo_calls(false).back().last_write;
    struct Case {
        long long at_write;
        bool interrupted;
    };
    for (const Case& c : {Case{10, true}, Case{last, false}}) {
        SCOPED_TRACE("stop requested at write " + std::to_string(c.at_write));
        recording_driver::reset();
        recording_driver::after_write(static_cast<std::size_t>(c.at_write),
                                      request_stop_by_sigterm);
        nlohmann::json receipt = load(nullptr);
        EXPECT_EQ(receipt["interrupted"].is_null(), !c.interrupted);
        EXPECT_EQ(receipt["ok"], !c.interrupted);
        recording_driver::reset();
        nlohmann::json next = load(nullptr);
        EXPECT_EQ(next["ok"], true);
        EXPECT_EQ(next["interrupted"], nullptr);
    }
}

TEST_F(StopTest, NoRetryAfterAStop) {
    // The first write of instructions[0] fails, and the stop comes with it: the library stops
    // the call there, and the load does not send the memory again.
    recording_driver::fail_write(41, 7);
    recording_driver::after_write(41, request_stop_by_sigterm);
    nlohmann::json receipt = load(R"({"retries": 3})");
    EXPECT_EQ(receipt["failure"], nullptr);
    EXPECT_EQ(receipt["interrupted"], nlohmann::json::parse(R"({"signal": 15, "after_write": 50,
                  "after_write_at_least": 41, "memory": "instructions", "entry": null,
                  "operation": "opening"})"));
    EXPECT_EQ(recording_driver::writes().size(), 42u);
    EXPECT_EQ(recording_driver::writes().back(), kHalt);
}

// The test's own handling of SIGINT and SIGTERM: counts them.
volatile std::sig_atomic_t own_handler_calls = 0;
extern "C" void own_handler(int) {
    own_handler_calls = own_handler_calls + 1;
}

void raise_sigint() {
    std::raise(SIGINT);
}
void raise_sigterm_twice() {
    std::raise(SIGTERM);
    std::raise(SIGTERM);
}

class SignalStopTest : public StopTest {
  protected:
    void SetUp() override {
        StopTest::SetUp();
        own_handler_calls = 0;
        previous_int_ = std::signal(SIGINT, own_handler);
        previous_term_ = std::signal(SIGTERM, own_handler);
    }
    void TearDown() override {
        std::signal(SIGINT, previous_int_);
        std::signal(SIGTERM, previous_term_);
    }
    static bool own_handler_in_place() {
        return std::signal(SIGINT, own_handler) == own_handler &&
               std::signal(SIGTERM, own_handler) == own_handler;
    }

  private:
    void (*previous_int_)(int) = SIG_DFL;
    void (*previous_term_)(int) = SIG_DFL;
};

TEST_F(SignalStopTest, SignalStopsTheLoadOnlyWhenAsked) {
    struct Case {
        const char* options;
        void (*action)();
        nlohmann::json interrupted;  // the signal, or null
        int own_handler_calls;
    };
    const Case cases[] = {
        {R"({"stop_on_signals": true})", raise_sigint, SIGINT, 0},
        // The second signal finds the handling there was before the load.
        {R"({"stop_on_signals": true})", raise_sigterm_twice, SIGTERM, 1},
        {R"({"stop_on_signals": false})", raise_sigint, nullptr, 1},
        {nullptr, raise_sigint, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options ? c.options : "no options") + ", " +
                     c.interrupted.dump());
        recording_driver::reset();
        own_handler_calls = 0;
        recording_driver::after_write(20, c.action);
        nlohmann::json receipt = load(c.options);
        nlohmann::json signal =
            receipt["interrupted"].is_null() ? nlohmann::json() : receipt["interrupted"]["signal"];
        EXPECT_EQ(signal, c.interrupted);
        EXPECT_EQ(receipt["ok"], c.interrupted.is_null());
        EXPECT_EQ(own_handler_calls, c.own_handler_calls);
        EXPECT_TRUE(own_handler_in_place());
    }
}

TEST_F(SignalStopTest, HandlingIsGivenBackAfterALoadWithoutSignal) {
    EXPECT_EQ(load(R"({"stop_on_signals": true})")["ok"], true);
    EXPECT_TRUE(own_handler_in_place());
    std::raise(SIGINT);
    EXPECT_EQ(own_handler_calls, 1);
}

}  // namespace

// A stop request during a load, through the C interface against the recording fake: the load
// stops between two calls of the board library, halts the board and says where it stopped; made
// before the first write (during the reading or the check) it stops the load with nothing
// written; a signal does the same with "stop_on_signals", and leaves the process's own handling
// in place. A request never outlives the call it was made for. The "board" option refuses a
// program for another board before anything is written.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include <atomic>
#include <csignal>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "ddspulse/program.h"
#include "demo_program.h"
#include "library_report.h"
#include "recording_driver.h"
#include "word_layout.h"

namespace {

namespace layout = ddspulse::layout;
using recording_driver::PortWrite;

const std::string& kDemo = program_test::kDemoToml;
const PortWrite kHalt{0x340 + layout::kHaltWrites[0].offset, layout::kHaltWrites[0].value};

using program_test::taken;

nlohmann::json load_text(const std::string& program, const char* options,
                         const char* format = nullptr) {
    return taken(
        ddspulse_program_load_n(program.data(), program.size(), format, "program", options));
}

nlohmann::json load(const char* options) {
    return load_text(kDemo, options, "toml");
}

// The demo's TOML with its instructions list repeated `times` times.
std::string many_instructions_toml(int times) {
    std::string text = kDemo;
    std::size_t from = text.find("[[instructions]]");
    std::string instructions = text.substr(from);
    text.erase(from);
    for (int k = 0; k < times; ++k) text += instructions;
    return text;
}

// A JSON program of `count` instructions.
std::string many_instructions_json(int count) {
    std::string text =
        R"({"format": "ddspulse-program", "version": 1, "board": {"clock_mhz": 100.0},
"frequency_registers": [1.0], "phase_bank_a": [0.0], "phase_bank_b": [0.0], "instructions": [)";
    for (int k = 0; k < count; ++k) {
        text += k ? ",\n" : "\n";
        text += R"({"frequency_register": 0, "phase_a_register": 0, "phase_b_register": 0, )"
                R"("channel_a": true, "channel_b": true, "opcode": 0, "length_ns": 1000.0})";
    }
    return text + "]}\n";
}

const nlohmann::json kStoppedInTheCheck = nlohmann::json::parse(
    R"({"signal": 2, "after_write": 0, "memory": null, "entry": null, "operation": "check"})");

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

// The reading of either format, and the check, look for a request: nothing is written, so no
// halt is needed either.
TEST_F(StopTest, RequestBeforeTheLoadStopsItBeforeAnyWrite) {
    const std::pair<std::string, std::string> programs[] = {
        {"toml", kDemo},
        {"toml, large", many_instructions_toml(5000)},
        {"json, large", many_instructions_json(5000)},
    };
    for (const auto& [name, program] : programs) {
        SCOPED_TRACE(name);
        recording_driver::reset();
        ddspulse_program_request_stop(SIGINT);
        nlohmann::json receipt = load_text(program, nullptr);
        EXPECT_EQ(receipt["interrupted"], kStoppedInTheCheck);
        EXPECT_EQ(receipt["ok"], false);
        EXPECT_EQ(receipt["steps"], nlohmann::json::array());
        EXPECT_EQ(receipt["writes"], 0);
        EXPECT_TRUE(recording_driver::writes().empty());
    }
}

// A request made before a call that writes nothing (a program with a problem, options refused,
// a check or a dry run) ends with that call; the next load is whole.
TEST_F(StopTest, ARequestNeverOutlivesItsCall) {
    std::string with_problem = kDemo + "\n[bogus]\nkey = 1\n";
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"load of a program with a problem",
         [&] { EXPECT_EQ(load_text(with_problem, nullptr)["ok"], false); }},
        {"load with options refused", [] { EXPECT_EQ(load(R"({"run": 1})")["ok"], false); }},
        {"check",
         [] {
             nlohmann::json report =
                 taken(ddspulse_program_check_n(kDemo.data(), kDemo.size(), "toml", "demo"));
             EXPECT_EQ(report["ok"], false);
             EXPECT_NE(report["problems"][0]["message"].get<std::string>().find("stop request"),
                       std::string::npos);
         }},
        {"dry run",
         [] {
             EXPECT_EQ(taken(ddspulse_program_dry_run_n(kDemo.data(), kDemo.size(), "toml",
                                                        "demo"))["ok"],
                       false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recording_driver::reset();
        ddspulse_program_request_stop(SIGTERM);
        c.call();
        EXPECT_TRUE(recording_driver::writes().empty());
        nlohmann::json next = load(nullptr);
        EXPECT_EQ(next["ok"], true);
        EXPECT_EQ(next["interrupted"], nullptr);
    }
}

TEST_F(StopTest, TheBoardOptionRefusesAProgramForAnotherBoardBeforeAnyWrite) {
    struct Case {
        const char* options;
        std::vector<std::string> problems;  // where, then the words each message holds
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {R"({"board": {"port_base": 832, "clock_mhz": 100}})", {}, {}},
        {R"({"board": {"clock_mhz": 100.0, "port_base": 832}})", {}, {}},
        {R"({"board": {"port_base": 768, "clock_mhz": 100.0}})",
         {"board.port_base"},
         {"port base 0x340, not for the one open at 0x300"}},
        {R"({"board": {"port_base": 832, "clock_mhz": 99.99}})",
         {"board.clock_mhz"},
         {"clock of 100 MHz, not for the 99.99 MHz"}},
        {R"({"board": {"port_base": 769, "clock_mhz": 50}})",
         {"board.port_base", "board.clock_mhz"},
         {"0x340, not for the one open at 0x301", "100 MHz, not for the 50 MHz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        recording_driver::reset();
        nlohmann::json receipt = load(c.options);
        ASSERT_EQ(receipt["problems"].size(), c.problems.size()) << receipt["problems"];
        EXPECT_EQ(receipt["ok"], c.problems.empty());
        EXPECT_EQ(recording_driver::writes().empty(), !c.problems.empty());
        for (std::size_t k = 0; k < c.problems.size(); ++k) {
            EXPECT_EQ(receipt["problems"][k]["where"], c.problems[k]);
            EXPECT_NE(receipt["problems"][k]["message"].get<std::string>().find(c.words[k]),
                      std::string::npos)
                << receipt["problems"][k]["message"];
        }
    }
}

TEST_F(StopTest, TheBoardOptionMustNameTheWholeBoard) {
    for (const char* options :
         {R"({"board": {"port_base": 832}})", R"({"board": {"clock_mhz": 100}})",
          R"({"board": {"port_base": "0x340", "clock_mhz": 100}})",
          R"({"board": {"port_base": 832, "clock_mhz": 100, "x": 1}})",
          R"({"board": [832, 100]})"}) {
        SCOPED_TRACE(options);
        recording_driver::reset();
        nlohmann::json receipt = load(options);
        EXPECT_EQ(receipt["ok"], false);
        EXPECT_EQ(receipt["problems"][0]["where"].get<std::string>().rfind("options.board", 0), 0u)
            << receipt["problems"];
        EXPECT_TRUE(recording_driver::writes().empty());
    }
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
    // the call there, and the load does not send the memory again. The failure is kept.
    recording_driver::fail_write(41, 7);
    recording_driver::after_write(41, request_stop_by_sigterm);
    nlohmann::json receipt = load(R"({"retries": 3})");
    EXPECT_EQ(receipt["failure"], nlohmann::json::parse(R"({"memory": "instructions",
                  "entry": 0, "operation": "word", "write": 41, "last_write": 50,
                  "result": 7})"));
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

#ifndef _WIN32
// SIGINT once the library's catcher is in place, which is from the start of the reading.
void raise_sigint_once_caught(std::atomic<bool>* raised) {
    struct sigaction now {};
    do {
        sigaction(SIGINT, nullptr, &now);
    } while (now.sa_handler == own_handler);
    kill(getpid(), SIGINT);
    *raised = true;
}

TEST_F(SignalStopTest, ASignalDuringTheCheckStopsTheLoadBeforeAnyWrite) {
    std::string program = many_instructions_json(100000);
    std::atomic<bool> raised{false};
    std::thread signaller(raise_sigint_once_caught, &raised);
    nlohmann::json receipt = load_text(program, R"({"stop_on_signals": true})");
    signaller.join();
    EXPECT_TRUE(raised);
    EXPECT_EQ(receipt["interrupted"], kStoppedInTheCheck);
    EXPECT_EQ(receipt["steps"], nlohmann::json::array());
    EXPECT_TRUE(recording_driver::writes().empty());
    EXPECT_EQ(own_handler_calls, 0);
    EXPECT_TRUE(own_handler_in_place());
}

// A signal the process ignores is not caught: the load goes on, and it stays ignored.
TEST_F(SignalStopTest, AnIgnoredSignalStaysIgnored) {
    std::signal(SIGINT, SIG_IGN);
    recording_driver::after_write(20, [] {
        struct sigaction during {};
        sigaction(SIGINT, nullptr, &during);
        EXPECT_EQ(during.sa_handler, SIG_IGN);
        std::raise(SIGINT);
    });
    nlohmann::json receipt = load(R"({"stop_on_signals": true})");
    EXPECT_EQ(receipt["ok"], true);
    EXPECT_EQ(receipt["interrupted"], nullptr);
    EXPECT_EQ(std::signal(SIGINT, own_handler), SIG_IGN);
    EXPECT_EQ(own_handler_calls, 0);
}

#endif

TEST_F(SignalStopTest, HandlingIsGivenBackAfterALoadWithoutSignal) {
    EXPECT_EQ(load(R"({"stop_on_signals": true})")["ok"], true);
    EXPECT_TRUE(own_handler_in_place());
    std::raise(SIGINT);
    EXPECT_EQ(own_handler_calls, 1);
}

}  // namespace

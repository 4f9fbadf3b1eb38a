// The C entry points that judge one board library call: each problem names the C argument, a
// target that is no register bank is refused, a stop request changes nothing, and no call
// reaches the bus.
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ddspulse/board.h"
#include "ddspulse/program.h"
#include "library_report.h"
#include "recording_driver.h"

namespace {

using program_test::taken;

// Keeps the order of the report, so that comparing the result with a list also checks the order in
// which problems are told.
std::vector<std::string> places(const nlohmann::json& list) {
    std::vector<std::string> out;
    for (const auto& p : list) out.push_back(p["where"].get<std::string>());
    return out;
}

// Varies only the five operands that the tests need and holds the others at accepted values, so a
// reported problem can come only from an argument the caller passed. The operands are long long so
// that values too large for an int arrive whole.
char* instruction(long long freq_reg, long long enable_b, long long flags, long long data,
                  double length_ns) {
    return ddspulse_program_check_instruction_call(100.0, freq_reg, 0, 1, 0, enable_b, flags, 0,
                                                   data, length_ns);
}

TEST(CallCheckTest, EachProblemNamesItsArgumentInArgumentOrder) {
    struct Case {
        const char* name;
        // A plain function pointer puts the call off until the loop runs it, after the recording
        // is reset and with the case's name in the trace.
        char* (*call)();
        std::vector<std::string> problems;
        std::vector<std::string> warnings;
    };
    // The first two cases sit on both sides of the limits: 15 and 16 for freq_reg, 1 and 2 for
    // enable_b, 1023 and 1024 for flags. A base of 0xfff9 fails because 0xfff9 + 7 = 0x10000
    // passes the last port. Index 16 is the 17th register, counting from 0, and is reported under
    // degrees, not index. At a clock of 100, half is 50, so 75 draws a warning.
    const Case cases[] = {
        {"a good instruction", [] { return instruction(15, 1, 1023, 0, 50.0); }, {}, {}},
        {"every argument out",
         [] { return instruction(16, 2, 1024, 1LL << 40, 10.0); },
         {"freq_reg", "enable_b", "flags", "data", "length_ns"},
         {}},
        {"a NaN length",
         [] { return instruction(0, 1, 0, 0, std::numeric_limits<double>::quiet_NaN()); },
         {"length_ns"},
         {}},
        {"a port base past the last eight ports",
         [] { return ddspulse_program_check_board_call(0xfff9, 100.0); },
         {"port_base"},
         {}},
        {"a clock of 0",
         [] { return ddspulse_program_check_board_call(0x340, 0.0); },
         {"clock_mhz"},
         {}},
        {"a 17th phase register",
         [] { return ddspulse_program_check_register_call(100.0, TARGET_PHASE_B, 16, 0.0); },
         {"degrees"},
         {}},
        {"a frequency above half the clock",
         [] { return ddspulse_program_check_register_call(100.0, TARGET_FREQUENCY, 3, 75.0); },
         {},
         {"mhz"}},
    };
    recording_driver::reset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json report = taken(c.call());
        // Only problems decide this: the case with nothing but a warning must still be ok.
        EXPECT_EQ(report["ok"], c.problems.empty());
        EXPECT_EQ(places(report["problems"]), c.problems);
        EXPECT_EQ(places(report["warnings"]), c.warnings);
        for (const auto& p : report["problems"]) {
            // The message is put together from the other three fields. There is no source name or
            // line in front, as a single call has no program text to point into.
            EXPECT_EQ(p["message"], p["where"].get<std::string>() + ": " +
                                        p["given"].get<std::string>() + ": " +
                                        p["why"].get<std::string>());
            EXPECT_TRUE(p["line"].is_null());
        }
    }
    EXPECT_TRUE(recording_driver::writes().empty());
}

TEST(CallCheckTest, AnOperandBeyondAnIntIsToldAsGiven) {
    nlohmann::json report = taken(instruction(0, 1, 0, 1LL << 40, 1000.0));
    // 1LL << 40 is 1099511627776, whose low 32 bits are all zero. Narrowing it to an int would
    // report 0 or accept it, so the operand has to stay wide from the check to the message.
    EXPECT_EQ(report["problems"][0]["given"], "1099511627776");
}

// Refused as the call's other problems are told: where, given, why and the message of the three.
TEST(CallCheckTest, ATargetThatIsNoRegisterBankOrAPlaceBeforeTheFirstIsRefused) {
    struct Case {
        int target;
        long long index;
        const char* where;
        const char* given;
    };
    // TARGET_INSTRUCTIONS is a named target, but it holds no registers, so it is refused like the
    // unknown values 4 and -1. A negative index is reported under index, unlike one past the end
    // of a bank.
    const Case cases[] = {{TARGET_INSTRUCTIONS, 0, "target", "0"},
                          {4, 0, "target", "4"},
                          {-1, 0, "target", "-1"},
                          {TARGET_FREQUENCY, -1, "index", "-1"},
                          {TARGET_PHASE_A, -5, "index", "-5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.target) + " " + std::to_string(c.index));
        nlohmann::json report =
            taken(ddspulse_program_check_register_call(100.0, c.target, c.index, 1.0));
        EXPECT_EQ(report["ok"], false);
        // An assertion, because the lines below read the first problem and need it to exist.
        ASSERT_EQ(places(report["problems"]), std::vector<std::string>{c.where});
        const nlohmann::json& problem = report["problems"][0];
        EXPECT_EQ(problem["given"], c.given);
        EXPECT_EQ(problem["message"],
                  std::string(c.where) + ": " + c.given + ": " + problem["why"].get<std::string>());
    }
}

TEST(CallCheckTest, AStopRequestMadeForALoadChangesNoJudgement) {
    ddspulse_program_request_stop(15);
    EXPECT_EQ(places(taken(instruction(16, 1, 0, 0, 1000.0))["problems"]),
              std::vector<std::string>{"freq_reg"});
    // Requested again so that the accepted call also starts with a fresh stop request, whatever
    // the refused call did with the first one.
    ddspulse_program_request_stop(15);
    EXPECT_EQ(taken(instruction(0, 1, 0, 0, 1000.0))["ok"], true);
}

}  // namespace

// ddspulse_vocabulary_json, which bindings read the board's facts from: valid JSON that holds
// every row of the vocabulary's tables, field by field.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "board_vocabulary.h"
#include "ddspulse/board.h"

namespace {

namespace v = ddspulse::vocabulary;
using nlohmann::json;

// Text that is not valid JSON makes the parse throw, which fails the calling test.
json vocabulary() {
    return json::parse(ddspulse_vocabulary_json());
}

TEST(VocabularyJson, HoldsThePortsAndTheRegisterMap) {
    json facts = vocabulary();
    EXPECT_EQ(facts["board_ports"], v::kBoardPorts);
    EXPECT_EQ(facts["default_port_base"], v::kDefaultPortBase);
    // Starts as an explicit array, because a default json value is null and would not equal [] if
    // the table had no rows. Arrays compare in order, so a row missing, added or moved fails the
    // test.
    json expected = json::array();
    for (const v::Register& r : v::kRegisters) {
        // A braced list of pairs that each begin with a string becomes an object, so each row is
        // {"offset": ..., "name": ...}.
        expected.push_back({{"offset", r.offset}, {"name", r.name}});
    }
    EXPECT_EQ(facts["registers"], expected);
    // Compared as a whole object: a constant added to the published JSON must be added here too,
    // under its own spelling, or the test fails.
    EXPECT_EQ(facts["constants"],
              (json{{"REG_STATUS", REG_STATUS},
                    {"REG_RESET", REG_RESET},
                    {"REG_RUN", REG_RUN},
                    {"REG_WORD_BYTES", REG_WORD_BYTES},
                    {"REG_TARGET", REG_TARGET},
                    {"REG_LOAD_ADDRESS", REG_LOAD_ADDRESS},
                    {"REG_DATA", REG_DATA},
                    {"REG_LOAD_END", REG_LOAD_END},
                    {"TARGET_INSTRUCTIONS", TARGET_INSTRUCTIONS},
                    {"TARGET_FREQUENCY", TARGET_FREQUENCY},
                    {"TARGET_PHASE_A", TARGET_PHASE_A},
                    {"TARGET_PHASE_B", TARGET_PHASE_B},
                    {"BOARD_ERR_INVALID_ARGUMENT", BOARD_ERR_INVALID_ARGUMENT}}));
}

TEST(VocabularyJson, HoldsEveryMemory) {
    json expected = json::array();
    for (const v::Memory& m : v::kMemories) {
        // The keys are written out here, so renaming one in the JSON that bindings read fails the
        // test even when the table is unchanged.
        expected.push_back({{"target", m.target},
                            {"key", m.key},
                            {"label", m.label},
                            {"entry", m.entry},
                            {"value_key", m.value_key},
                            {"word_bytes", m.word_bytes},
                            {"registers", m.registers}});
    }
    EXPECT_EQ(vocabulary()["memories"], expected);
}

TEST(VocabularyJson, HoldsTheInstructionFieldsAndTheLengthRule) {
    json facts = vocabulary();
    // Indexed by the numeric value of a field's part, so the order must follow that enumeration: 0
    // gives "control", 1 "opcode", 2 "length". A further part needs its name added here.
    const char* parts[] = {"control", "opcode", "length"};
    json fields = json::array();
    for (const v::InstructionField* f : v::kInstructionFields) {
        fields.push_back({{"argument", f->argument},
                          {"key", f->key},
                          {"word", parts[static_cast<int>(f->part)]},
                          {"low_bit", f->bits.low},
                          {"bits", f->bits.width},
                          {"low", f->low},
                          {"high", f->high}});
    }
    EXPECT_EQ(facts["instruction_fields"], fields);
    // A literal, so the check does not rest on the table alone: 4294967295 is 2^32 - 1, which a
    // signed 32-bit int cannot hold. The field with this bound must stay last in the table.
    EXPECT_EQ(facts["instruction_fields"].back()["high"], 4294967295LL);
    json adjustments = json::array();
    for (const v::OperandAdjustment& a : v::kOperandAdjustments) {
        adjustments.push_back({{"opcode", a.opcode}, {"less", a.less}});
    }
    EXPECT_EQ(facts["operand_adjustments"], adjustments);
    EXPECT_EQ(facts["cycles_beyond_count"], v::kCyclesBeyondCount);
}

TEST(VocabularyJson, HoldsTheTracesTokens) {
    // The parentheses around the expected object keep its commas from splitting the macro's
    // arguments, since braces do not protect them from the preprocessor.
    EXPECT_EQ(vocabulary()["trace"], (json{{"open", v::kTraceOpen},
                                           {"close", v::kTraceClose},
                                           {"write", v::kTraceWrite},
                                           {"read", v::kTraceRead},
                                           {"result_arrow", v::kTraceResultArrow},
                                           {"port_digits", v::kTracePortDigits},
                                           {"value_digits", v::kTraceValueDigits}}));
}

TEST(VocabularyJson, HoldsEveryResultCodeWithItsMeaningAndWhoReturnsIt) {
    json expected = json::array();
    for (const v::ResultCode& r : v::kResultCodes) {
        // The origin is a set of bits, and one code may come from several places: with the portio
        // and library bits set, the row reads true, false, true. Comparing with 0 gives a boolean;
        // the masked number itself would not equal JSON's true.
        expected.push_back({{"symbol", r.symbol},
                            {"value", r.value},
                            {"portio", (r.from & DDSPULSE_FROM_PORTIO) != 0},
                            {"simulator", (r.from & DDSPULSE_FROM_SIMULATOR) != 0},
                            {"library", (r.from & DDSPULSE_FROM_LIBRARY) != 0},
                            {"text", r.text}});
    }
    json facts = vocabulary();
    EXPECT_EQ(facts["result_codes"], expected);
}

}  // namespace

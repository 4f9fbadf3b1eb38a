// Programs that must not reach the board: each problem is named with its line and words, the
// driver is never opened, and the trace holds not a single write.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

#include "load_test_support.h"

namespace load_test {
namespace {

// A good program; each case below changes one of its lines.
const char* const kBase = R"(format = "ddspulse-program"
version = 1
frequency_registers = [{ mhz = 6.25, name = "carrier" }, 12.5]
phase_bank_a = [0.0, 90.0]
phase_bank_b = [0.0]

[board]
port_base = 0x340
clock_mhz = 100.0

[flag_names]
trigger = 0

[opcode_names]
loop = 6

[[instructions]]
label = "first"
frequency_register = "carrier"
phase_a_register = 1
phase_b_register = 0
channel_a = true
channel_b = false
flags = ["trigger", 3]
opcode = 0
operand = 0
length_ns = 1000.0

[[instructions]]
frequency_register = 1
phase_a_register = 0
phase_b_register = 0
channel_a = true
channel_b = true
opcode = "loop"
operand = "first"
length_ns = 500.0
)";

// The base with line `number` (1-based) replaced.
std::string with_line(const std::string& text, int number, const std::string& line) {
    // getline drops the newline and the loop puts one back, so each line of the result ends in
    // one, the last included. A replacement may hold newlines itself: it then adds lines and moves
    // those below it down, so a caller that changes several lines has to start with the lowest in
    // the file. A number past the end leaves the lines as they were.
    std::istringstream in(text);
    std::string out;
    int n = 0;
    // The count goes up before it is compared, which makes `number` 1-based.
    for (std::string l; std::getline(in, l);) out += (++n == number ? line : l) + "\n";
    return out;
}

// The text with each line ended in CR LF, as a Windows editor saves it.
std::string with_crlf(const std::string& text) {
    std::string out;
    // Expects text with bare LF endings: a CR already there would be doubled. The single character
    // is wrapped in a string so that both branches have the same type.
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// One way to spoil a good program, with the complaint it must draw.
struct BadLine {
    int line;
    std::string text;
    std::string message;  // after "bad.toml:"
};

const BadLine kBadLines[] = {
    {1, R"(format = "other")", R"(1: format: "other": this is not a board program)"},
    {2, "version = 2", "2: version: 2: this file is newer than this reader, which reads version 1"},
    {2, "version = 0", "2: version: 0: versions start at 1"},
    {2, "version = 1.0", "2: version: 1: expected a whole number"},
    {6, "colour = 1", "6: colour: unknown key: the keys here are board,"},
    // A key no bare word can spell is shown as the file must quote it.
    {6, R"("" = 1)", R"(6: "": unknown key: the keys here are board,)"},
    {6, R"("clock mhz" = 1)", R"(6: "clock mhz": unknown key)"},
    {9, "clock_mhz = nan",
     "9: board.clock_mhz: nan: the clock must be a number of MHz from 0.001 to 1000000"},
    {9, "clock_mhz = inf",
     "9: board.clock_mhz: inf: the clock must be a number of MHz from 0.001 to 1000000"},
    {9, "clock_mhz = 0", "9: board.clock_mhz: 0: the clock must be a number of MHz from 0.001"},
    {9, "clock_mhz = -100.0", "9: board.clock_mhz: -100: the clock must be"},
    {9, "clock_mhz = 0.0009", "9: board.clock_mhz: 9e-04: the clock must be a number of MHz"},
    {9, "clock_mhz = 100e6",
     "9: board.clock_mhz: 1e+08: in Hz? the file's unit is MHz: the clock must be a number "
     "of MHz from 0.001 to 1000000"},
    {9, "clock_mhz = 1000001", "9: board.clock_mhz: 1000001: in Hz? the file's unit is MHz: "},
    {3, "frequency_registers = [{ mhz = 6.25, name = \"carrier\" }, 12.5e6]",
     "3: frequency_registers[1]: 12500000 MHz: in Hz? the file's unit is MHz: its word would "
     "wrap"},
    {9, R"(clock_mhz = "100")", R"(9: board.clock_mhz: "100": expected a number)"},
    {9, "clock = 100.0", "9: board.clock: unknown key: the keys here are clock_mhz and port_base"},
    {8, "port_base = 0xfff9",
     "8: board.port_base: 0xfff9: the board's eight ports must lie below 0x10000: expected a "
     "whole number in decimal without a leading zero"},
    {8, R"(port_base = "0340")", R"(8: board.port_base: "0340": the board's eight ports)"},
    {8, "port_base = -1", "8: board.port_base: -1: the board's eight ports"},
    {3, "frequency_registers = [100.0]",
     "3: frequency_registers[0]: 100 MHz: its word would wrap: a frequency must be from 0 to "
     "below the 100 MHz clock"},
    {3, "frequency_registers = [6.25, -0.5]",
     "3: frequency_registers[1]: -0.5 MHz: its word would wrap"},
    {3, "frequency_registers = [6.25, inf]", "3: frequency_registers[1]: inf: not a finite number"},
    {3, "frequency_registers = [6.25, true]",
     "3: frequency_registers[1]: true: expected a number, or a table with mhz and an optional "
     "name"},
    {3,
     R"(frequency_registers = [{ mhz = 6.25, name = "carrier" }, { mhz = 1.0, name = "carrier" }])",
     R"(3: frequency_registers[1].name: "carrier": another register of this bank has the same name)"},
    {3, R"(frequency_registers = [{ mhz = 6.25, name = "carrier", unit = "MHz" }])",
     "3: frequency_registers[0].unit: unknown key: the keys here are mhz and name"},
    {5, "phase_bank_b = [0.0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16]",
     "5: phase_bank_b[16]: 17 registers: a bank has 16 registers, 0 to 15"},
    {4, "phase_bank_a = [0.0, 360.0]",
     "4: phase_bank_a[1]: 360: a phase must be a finite number of degrees above -360 and below "
     "360"},
    {4, "phase_bank_a = [0.0, -nan]", "4: phase_bank_a[1]: nan: a phase must be a finite number"},
    {12, "trigger = 10", "12: flag_names.trigger: 10: the bit numbers are 0 to 9"},
    {15, "loop = 9", "15: opcode_names.loop: 9: the opcodes are 0 to 8"},
    {19, "frequency_register = 2",
     "19: instructions[0].frequency_register: 2: no such register: the registers of "
     "frequency_registers are 0 to 1"},
    {19, R"(frequency_register = "carier")",
     R"(19: instructions[0].frequency_register: "carier": no register of frequency_registers has this name: the names are "carrier")"},
    {20, "phase_a_register = -1", "20: instructions[0].phase_a_register: -1: no such register"},
    {21, "phase_b_register = 1",
     "21: instructions[0].phase_b_register: 1: no such register: the registers of phase_bank_b are "
     "0 to 0"},
    {21, "phase_b_register = 1.0",
     "21: instructions[0].phase_b_register: 1: expected a whole number or a name"},
    {22, "channel_a = 1", "22: instructions[0].channel_a: 1: expected true or false"},
    {22, "# channel_a left out",
     "17: instructions[0].channel_a: missing: expected true (on) or false (off)"},
    {24, "flags = 1024", "24: instructions[0].flags: 1024: the flags as one number are 0 to 1023"},
    {24, "flags = -1", "24: instructions[0].flags: -1: the flags as one number are 0 to 1023"},
    {24, R"(flags = ["trigger", 10])",
     "24: instructions[0].flags[1]: 10: the flag bits are 0 to 9"},
    {24, R"(flags = ["trigger", 0])", R"(24: instructions[0].flags[1]: 0: bit 0 is listed twice)"},
    {24, R"(flags = ["trig"])",
     R"(24: instructions[0].flags[0]: "trig": not a name in flag_names: the names are "trigger")"},
    {24, R"(flags = "trigger")",
     R"(24: instructions[0].flags: "trigger": expected a number from 0 to 1023, or a list of bit numbers and names)"},
    {25, "opcode = 9", "25: instructions[0].opcode: 9: the opcodes are 0 to 8"},
    {25, R"(opcode = "jump")",
     R"(25: instructions[0].opcode: "jump": not a name in opcode_names: the names are "loop")"},
    {26, "operand = 0x100000",
     "26: instructions[0].operand: 0x100000: the operand of opcode 0 must be from 0 to 1048575"},
    {25, "opcode = 2",
     "26: instructions[0].operand: 0: the operand of opcode 2 must be from 1 to 1048576"},
    {25, "opcode = 7",
     "26: instructions[0].operand: 0: the operand of opcode 7 must be from 2 to 1048577"},
    {36, R"(operand = "frist")",
     R"(36: instructions[1].operand: "frist": no instruction has this label: the labels are "first")"},
    {27, "length_ns = 40.0",
     "27: instructions[0].length_ns: 40 ns: its count of 1 cycles is out of range: at the 100 MHz "
     "clock a length must be from 50 to 42949672980 ns"},
    {27, "length_ns = 5e10",
     "27: instructions[0].length_ns: 5e+10 ns: its count of 4999999997 cycles"},
    {27, "length_ns = nan",
     "27: instructions[0].length_ns: nan: not a finite number: at the 100 MHz clock"},
    {27, "lenght_ns = 1000.0", "27: instructions[0].lenght_ns: unknown key"},
    {27, "lenght_ns = 1000.0",
     "17: instructions[0].length_ns: missing: expected the instruction's length in ns"},
    {29, "[[instructions]]\nlabel = \"first\"",
     R"(30: instructions[1].label: "first": instruction 0 has the same label: labels must differ)"},
    {9, "clock_mhz = ", "9: TOML: "},
    {9, "clock_mhz = 100.0\nclock_mhz = 50.0", "10: TOML: "},
};

// Adds one shared check for a program that must be refused before the driver is touched.
class BadProgramTest : public LoadTest {
  protected:
    // Loads the text as the file `name`: refused with exit status 2 and this message after
    // "PATH:", nothing on standard output, and the driver never called.
    void expect_refused(const std::string& name, const std::string& text,
                        const std::string& message) {
        std::string path = program_file(name, text);
        ToolRun run = load({path});
        EXPECT_EQ(run.status, 2);
        // A substring search, so the message may be just the start of the real one, and other
        // problems may be listed beside it. The path in front ties it to this file.
        EXPECT_NE(run.err.find(path + ":" + message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        // An empty trace already means no writes. The narrower check is made as well so that a
        // failure tells a written bus from a driver that was merely opened.
        EXPECT_EQ(write_lines(run.trace).size(), 0u) << "the bus was written";
        EXPECT_EQ(run.trace, "") << "the driver was opened";
    }
};

TEST_F(BadProgramTest, BadProgramsNameTheirLineAndWriteNothing) {
    for (const BadLine& bad : kBadLines) {
        // EXPECT lets the loop run on after a failure, so this trace is what tells which case
        // failed.
        SCOPED_TRACE(bad.text);
        // Each case starts again from the untouched base, so faults do not add up. One line can
        // still cause two: the misspelt lenght_ns is an unknown key and also leaves length_ns
        // missing, and the table has an entry for each.
        expect_refused("bad.toml", with_line(kBase, bad.line, bad.text), bad.message);
    }
}

// The control for the table above: if the base had a fault of its own, a refusal would prove
// nothing about the changed line.
TEST_F(LoadTest, TheBaseOfTheBadProgramsLoads) {
    ToolRun run = load({program_file("good.toml", kBase)});
    EXPECT_EQ(run.status, 0) << run.err;
    // The sum is 57. The count is exact, so a dropped or repeated write shows even when the exit
    // status is 0.
    EXPECT_EQ(write_lines(run.trace).size(), 4u + 8 + 4 + 8 + 4 + 4 + 4 + 20 + 1);
}

// JSON gives its lines too, and refuses a key written twice.
TEST_F(BadProgramTest, BadJsonProgramsNameTheirLine) {
    const char* const kJson = R"({
  "format": "ddspulse-program",
  "version": 1,
  "board": {"clock_mhz": 100},
  "frequency_registers": [6.25],
  "instructions": [
    {"frequency_register": 0, "phase_a_register": 0, "phase_b_register": 0,
     "channel_a": true, "channel_b": true, "opcode": 0,
     "length_ns": 1000}
  ]
}
)";
    // Unless the syntax is the fault, a replacement keeps the commas and braces of its line, so
    // that the text still parses and the complaint is about the value. 9223372036854775809 is 2^63
    // + 1, past a signed 64-bit number; the nearest double is 9223372036854775808, so an echo that
    // went through a double would show the wrong last digit.
    const BadLine kCases[] = {
        {5, R"(  "frequency_registers": [150],)",
         "5: frequency_registers[0]: 150 MHz: its word would wrap"},
        {8, R"(     "channel_a": true, "channel_b": 1, "opcode": 0,)",
         "8: instructions[0].channel_b: 1: expected true or false"},
        {9, R"(     "length_ns": 1})", "9: instructions[0].length_ns: 1 ns: its count of"},
        {9, R"(     "length_ns": 1000, "opcode": 1})",
         R"(9: JSON: "opcode" appears twice in one object)"},
        {4, R"(  "board": {"clock_mhz": 100, "port": 832},)", "4: board.port: unknown key"},
        {3, R"(  "version": 1,,)", "3: JSON: "},
        {4, R"(  "board": {"clock_mhz": null},)", "4: board.clock_mhz: null: expected a number"},
        {4, R"(  "board": {"clock_mhz": 1e999},)", "4: JSON: number overflow parsing '1e999'"},
        // Past a whole number's range, echoed as written, not as the nearest double.
        {9, R"(     "length_ns": 1000, "operand": 18446744073709551615})",
         "9: instructions[0].operand: 18446744073709551615: expected a whole number or a name"},
        {7,
         R"(    {"frequency_register": 9223372036854775809, "phase_a_register": 0, "phase_b_register": 0,)",
         "7: instructions[0].frequency_register: 9223372036854775809: expected a whole number"},
    };
    for (const BadLine& c : kCases) {
        SCOPED_TRACE(c.text);
        expect_refused("bad.json", with_line(kJson, c.line, c.text), c.message);
        // A file saved with CR LF names the same lines.
        expect_refused("bad_crlf.json", with_crlf(with_line(kJson, c.line, c.text)), c.message);
    }
    // The unchanged text must load, or the refusals above could come from the template and not
    // from the changed line.
    ToolRun good = load({program_file("good.json", kJson)});
    EXPECT_EQ(good.status, 0) << good.err;
}

// In a file saved with CR LF too, each fault at its own line.
TEST_F(LoadTest, EveryFaultOfAFileIsListedInLineOrder) {
    std::string text = with_line(kBase, 27, "length_ns = 4.0");
    text = with_line(text, 3, "frequency_registers = [{ mhz = 6.25, name = \"carrier\" }, 200.0]");
    text = with_line(text, 36, "operand = \"last\"");
    text = with_line(text, 8, "port_base = 0x10000");
    for (bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CR LF" : "LF");
        std::string path = program_file("faults.toml", crlf ? with_crlf(text) : text);
        ToolRun run = load({path});
        EXPECT_EQ(run.status, 2);
        // The whole of standard error, line by line: four problems, then the summary with their
        // number. The texts are only the starts of the lines.
        std::vector<std::string> expected = {
            path + ":3: frequency_registers[1]: 200 MHz: its word would wrap",
            path + ":8: board.port_base: 0x10000: the board's eight ports must lie below 0x10000",
            path + ":27: instructions[0].length_ns: 4 ns: its count of",
            path + ":36: instructions[1].operand: \"last\": no instruction has this label",
            "ddspulse-load: " + path +
                ": 4 problems; nothing was written and the driver was not opened",
        };
        std::istringstream lines(run.err);
        std::vector<std::string> got;
        for (std::string line; std::getline(lines, line);) got.push_back(line);
        // ASSERT and not EXPECT: the loop below indexes got up to the expected size, and a shorter
        // list would be read past its end.
        ASSERT_EQ(got.size(), expected.size()) << run.err;
        for (std::size_t k = 0; k < expected.size(); ++k) {
            // rfind from position 0 can match only at the very start, so this is a prefix test.
            EXPECT_EQ(got[k].rfind(expected[k], 0), 0u) << got[k];
        }
        EXPECT_EQ(run.trace, "");
    }
}

// A frequency above half the clock loads as given, with a warning.
TEST_F(LoadTest, AnAliasingFrequencyIsAWarning) {
    // Half the clock is 50 MHz. 75 MHz is above that but below the clock, so its word does not
    // wrap, and the output appears at 100 - 75 = 25 MHz. From 100 MHz up the same line would be an
    // error.
    std::string path = program_file(
        "alias.toml",
        with_line(kBase, 3, "frequency_registers = [{ mhz = 6.25, name = \"carrier\" }, 75.0]"));
    ToolRun run = load({path});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(path + ":3: warning: frequency_registers[1]: 75 MHz: above half the "
                                  "100 MHz clock, so it aliases to 25 MHz"),
              std::string::npos)
        << run.err;
    // A warning must not hold the load back, so writes are expected as well as status 0.
    EXPECT_FALSE(write_lines(run.trace).empty());
}

// A clock or a frequency that looks like a number of Hz loads as given, with a warning.
TEST_F(LoadTest, ValuesThatLookLikeHzAreWarnings) {
    // Both values are within the hard limits and so only draw a warning: a 2000 MHz clock is below
    // the bound of 1000000, and 1500 MHz is below the 4000 MHz clock set in the loop.
    const BadLine kCases[] = {
        {9, "clock_mhz = 2000.0",
         "9: warning: board.clock_mhz: 2000 MHz: in Hz? the file's unit is MHz: a board's clock "
         "above 1000 MHz is rare"},
        {3, "frequency_registers = [{ mhz = 6.25, name = \"carrier\" }, 1500.0]",
         "3: warning: frequency_registers[1]: 1500 MHz: in Hz? the file's unit is MHz: a "
         "frequency above 1000 MHz is rare"},
    };
    for (const BadLine& c : kCases) {
        SCOPED_TRACE(c.text);
        // The clock is raised first so that 1500 MHz lies below it, and below its half of 2000 MHz
        // too. The case's own line goes in second, so the clock case replaces the 4000 with its
        // 2000.
        std::string text = with_line(with_line(kBase, 9, "clock_mhz = 4000.0"), c.line, c.text);
        std::string path = program_file("hz.toml", text);
        ToolRun run = load({path});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find(path + ":" + c.message), std::string::npos) << run.err;
        EXPECT_FALSE(write_lines(run.trace).empty());
    }
}

// Words truncate: with a tolerance, a value whose word misses it by more is an error.
TEST_F(BadProgramTest, ToleranceRefusesAValueItsWordMisses) {
    // 1005 ns is 100.5 cycles of 10 ns; the half cycle is dropped, which leaves 1000 ns, a miss of
    // 5 ns where 1 ns is allowed. The base's own values lose nothing: 6.25 and 12.5 MHz are 1/16
    // and 1/8 of the clock, 90 degrees is a quarter turn, and 1000 and 500 ns are whole cycles.
    const BadLine kCases[] = {
        {3, "frequency_registers = [{ mhz = 6.25, name = \"carrier\" }, 12.3456789]",
         "3: frequency_registers[1]: 12.3456789 MHz: its word realises"},
        {4, "phase_bank_a = [0.0, 1.0]", "4: phase_bank_a[1]: 1: its word realises"},
        {27, "length_ns = 1005.0",
         "27: instructions[0].length_ns: 1005 ns: its stored count realises 1000 ns"},
    };
    for (const BadLine& c : kCases) {
        SCOPED_TRACE(c.text);
        std::string text = with_line(kBase, c.line, c.text);
        text = with_line(
            text, 6,
            "tolerances = { frequency_hz = 0.001, phase_degrees = 1e-9, length_ns = 1.0 }");
        expect_refused("tolerant.toml", text, c.message);
    }
}

}  // namespace
}  // namespace load_test

namespace load_test {
namespace {

// A value of the wrong kind is one problem: the fields it would have held are not reported
// missing as well. An empty file is one problem too.
TEST_F(BadProgramTest, AValueOfTheWrongKindIsOneProblem) {
    struct Case {
        // Serves as the file name too, with an extension that matches the syntax of the text.
        const char* name;
        const char* text;
        std::string message;
    };
    const Case kCases[] = {
        {"list.json",
         R"({"format": "ddspulse-program", "version": 1, "board": {"clock_mhz": 100},
"instructions": [1]})",
         "2: instructions[0]: 1: expected a table of the instruction's fields"},
        {"board.toml", "format = \"ddspulse-program\"\nversion = 1\nboard = 100\n",
         "3: board: 100: expected a table with clock_mhz"},
        {"empty.toml", "",
         " format: missing: expected format = \"ddspulse-program\" and version = 1 at the top"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        expect_refused(c.name, c.text, c.message);
        // expect_refused keeps its output to itself and looks for one message only, so the tool
        // runs again on the same file to have its lines counted.
        ToolRun run = load({(dir_ / c.name).string()});
        // Two lines: the one problem and the closing summary. A follow-on complaint, such as a
        // missing clock_mhz after board = 100, would make it three.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
        EXPECT_NE(run.err.find(": 1 problem; nothing was written"), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace load_test

namespace load_test {
namespace {

// `count` lines "PREFIX<k>SUFFIX" for k from `first`, two digits at least so that they sort as
// written (a TOML table's keys come back sorted).
std::string numbered_lines(const std::string& prefix, int first, int count,
                           const std::string& suffix) {
    std::string out;
    for (int k = first; k < first + count; ++k) {
        // The padding makes 02 sort before 10. Numbers of three digits and more are not matched by
        // wider padding, so f100 comes right after f10, as the case with 2000 names expects.
        out += prefix + (k < 10 ? "0" : "") + std::to_string(k) + suffix + "\n";
    }
    return out;
}

// Whether one line of `text` starts with `start` and ends with `end`.
bool has_line(const std::string& text, const std::string& start, const std::string& end) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // The size is tested first for two reasons: the subtraction below cannot wrap under zero,
        // and the start and the end cannot both match the same characters.
        if (line.size() >= start.size() + end.size() && line.rfind(start, 0) == 0 &&
            line.compare(line.size() - end.size(), end.size(), end) == 0) {
            return true;
        }
    }
    return false;
}

// The body of an instruction without its header or label. It begins with a newline and ends
// without one, so it can directly follow a header or a label line, and whoever uses it adds the
// last newline.
const char* const kLabelledInstruction = R"(
frequency_register = 0
phase_a_register = 0
phase_b_register = 0
channel_a = true
channel_b = true
opcode = 0
length_ns = 500.0)";

// A message that names what the file defines names a few of them, then how many more.
TEST_F(BadProgramTest, AMessageNamesAFewOfTheNamesThenHowManyMore) {
    // 39 bytes, then a two-byte character across the 40th byte.
    const std::string kCutInACharacter = std::string(39, 'y') + "\xc3\xa9z";
    // 60 bytes, well past the 40 at which a name is cut. kShown is how it then appears, with the
    // dots outside the closing quote.
    const std::string kLong = std::string(60, 'x');
    const std::string kShown = "\"" + std::string(40, 'x') + "\"...";
    const std::string kInstructionKeys =
        "the keys here are channel_a, channel_b, flags, frequency_register, label, length_ns, "
        "opcode, operand, phase_a_register and phase_b_register";
    auto with_flag_names = [](const std::string& names) {
        return with_line(with_line(kBase, 24, R"(flags = ["trig"])"), 12, names + "trigger = 0");
    };
    // The second instruction asks for a label that does not exist, which makes the message list
    // the labels; the one given here is the only one in the file.
    auto with_label = [](const std::string& label) {
        return with_line(with_line(kBase, 36, R"(operand = "frist")"), 18,
                         "label = \"" + label + "\"");
    };
    // The cases give no line numbers, because inserted names move the fault to a different line in
    // each; only the path is checked in front of the message.
    struct Case {
        const char* what;
        std::string text;
        std::string message;  // the end of the line
    };
    // Five names are shown and the rest counted. The labels are "first" and l01 to l11, 12 in all,
    // so 7 more; 1999 flag names and trigger make 2000, so 1995 more. With exactly five, the last
    // is joined by "and" instead. The cut at 40 bytes steps back to a whole character: after 38
    // letters a four-byte one would fill bytes 39 to 42, so just the 38 letters stay. In the
    // quoted key, "a." takes two of the 40 bytes and leaves room for 38 of the x's.
    const Case kCases[] = {
        {"labels past the first five",
         with_line(kBase, 36, R"(operand = "frist")") +
             numbered_lines("[[instructions]]\nlabel = \"l", 1, 11,
                            std::string("\"") + kLabelledInstruction),
         R"(: instructions[1].operand: "frist": no instruction has this label: the labels are "first", "l01", "l02", "l03", "l04" and 7 more)"},
        {"six flag names", with_flag_names(numbered_lines("f", 1, 5, " = 1")),
         R"(: instructions[0].flags[0]: "trig": not a name in flag_names: the names are "f01", "f02", "f03", "f04", "f05" and 1 more)"},
        {"five flag names, each shown", with_flag_names(numbered_lines("f", 1, 4, " = 1")),
         R"(: instructions[0].flags[0]: "trig": not a name in flag_names: the names are "f01", "f02", "f03", "f04" and "trigger")"},
        {"2000 flag names", with_flag_names(numbered_lines("f", 10, 1999, " = 1")),
         R"(: instructions[0].flags[0]: "trig": not a name in flag_names: the names are "f10", "f100", "f1000", "f1001", "f1002" and 1995 more)"},
        {"opcode names",
         with_line(with_line(kBase, 25, R"(opcode = "jmp")"), 15,
                   numbered_lines("jump", 1, 8, " = 2") + "loop = 6"),
         R"(: instructions[0].opcode: "jmp": not a name in opcode_names: the names are "jump01", "jump02", "jump03", "jump04", "jump05" and 4 more)"},
        {"register names",
         with_line(with_line(kBase, 19, R"(frequency_register = "carier")"), 3,
                   R"(frequency_registers = [{ mhz = 6.25, name = "carrier" }, )"
                   R"({ mhz = 1, name = "r1" }, { mhz = 2, name = "r2" }, )"
                   R"({ mhz = 3, name = "r3" }, { mhz = 4, name = "r4" }, )"
                   R"({ mhz = 5, name = "r5" }, { mhz = 6, name = "r6" }])"),
         R"(: instructions[0].frequency_register: "carier": no register of frequency_registers has this name: the names are "carrier", "r1", "r2", "r3", "r4" and 2 more)"},
        // A long name is cut short, and never inside a character.
        {"a long label", with_label(std::string(60, 'x')),
         ": instructions[1].operand: \"frist\": no instruction has this label: the labels are \"" +
             std::string(40, 'x') + "\"..."},
        {"a label cut in a character", with_label(kCutInACharacter),
         ": instructions[1].operand: \"frist\": no instruction has this label: the labels are \"" +
             std::string(39, 'y') + "\"..."},
        {"a label cut in a four-byte character",
         with_label(std::string(38, 'y') + "\xf0\x9f\x98\x80z"),
         ": instructions[1].operand: \"frist\": no instruction has this label: the labels are \"" +
             std::string(38, 'y') + "\"..."},
        // A long value or key that the file gives is cut short where the message repeats it.
        {"a long register name selected",
         with_line(kBase, 19, "frequency_register = \"" + kLong + "\""),
         ": instructions[0].frequency_register: " + kShown +
             ": no register of frequency_registers has this name: the names are \"carrier\""},
        {"a long flag name", with_line(kBase, 24, "flags = [\"" + kLong + "\"]"),
         ": instructions[0].flags[0]: " + kShown +
             ": not a name in flag_names: the names are \"trigger\""},
        {"a long label not found", with_line(kBase, 26, "operand = \"" + kLong + "\""),
         ": instructions[0].operand: " + kShown +
             ": no instruction has this label: the labels are \"first\""},
        {"a long label given twice",
         with_line(with_label(kLong), 29, "[[instructions]]\nlabel = \"" + kLong + "\""),
         ": instructions[1].label: " + kShown +
             ": instruction 0 has the same label: labels must differ"},
        {"a long register name given twice",
         with_line(kBase, 3,
                   "frequency_registers = [{ mhz = 6.25, name = \"" + kLong +
                       "\" }, { mhz = 12.5, name = \"" + kLong + "\" }]"),
         ": frequency_registers[1].name: " + kShown +
             ": another register of this bank has the same name: names must differ"},
        {"a long text where a value of another kind belongs",
         with_line(kBase, 22, "channel_a = \"" + kLong + "\""),
         ": instructions[0].channel_a: " + kShown + ": expected true or false"},
        {"a long format", with_line(kBase, 1, "format = \"" + kLong + "\""),
         ": format: " + kShown + ": this is not a board program: expected \"ddspulse-program\""},
        {"a long unknown key", with_line(kBase, 28, kLong + " = 1"),
         ": instructions[0]." + kShown + ": unknown key: " + kInstructionKeys},
        {"a long unknown key in quotes", with_line(kBase, 28, "\"a." + kLong + "\" = 1"),
         ": instructions[0].\"a." + std::string(38, 'x') +
             "\"...: unknown key: " + kInstructionKeys},
        {"a long opcode name of the wrong kind", with_line(kBase, 16, kLong + " = \"six\""),
         ": opcode_names." + kShown +
             ": \"six\": expected the whole number that the name stands for"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::string path = program_file("bad.toml", c.text);
        ToolRun run = load({path});
        EXPECT_EQ(run.status, 2);
        // Matching the end of the line means that nothing may follow the last name or count. The
        // output shown on a failure is limited to 4000 characters.
        EXPECT_TRUE(has_line(run.err, path + ":", c.message)) << run.err.substr(0, 4000);
        EXPECT_EQ(run.trace, "") << "the driver was opened";
    }
}

// The tool prints the first 20 problems, then how many more it left out; the JSON dry run
// lists them all.
TEST_F(BadProgramTest, TheToolPrintsTheFirstProblemsAndCountsTheRest) {
    // Each instruction's opcode 9 is an error; each frequency above half the clock a warning.
    auto program = [](int errors, int warnings) {
        // The two registers already there and the 14 warnings of the largest case make 16, as many
        // as a bank holds. A further warning would turn into an error about the bank's size.
        std::string frequencies =
            R"(frequency_registers = [{ mhz = 6.25, name = "carrier" }, 12.5)";
        // From 60 MHz up to 73 in the largest case: above half the 100 MHz clock, hence a warning,
        // but below the clock, hence no error.
        for (int k = 0; k < warnings; ++k) frequencies += ", " + std::to_string(60 + k);
        std::string text = with_line(kBase, 3, frequencies + "]");
        std::string instruction = "[[instructions]]" + std::string(kLabelledInstruction) + "\n";
        for (int k = 0; k < errors; ++k) text += with_line(instruction, 7, "opcode = 9");
        return text;
    };
    struct Case {
        int errors, warnings;
        // Problems take the 20 places first, and warnings get what is left, wherever they stand in
        // the file.
        int printed_errors, printed_warnings;
        std::string rest;  // the line after them, "" for none
    };
    // 15 problems leave 5 places for 8 warnings, so 3 are left out; 25 problems fill all 20, so 5
    // of them and all 3 warnings are. Exactly 20 fit, and no line about the rest follows.
    const Case kCases[] = {
        {20, 0, 20, 0, ""},
        {21, 0, 20, 0, "1 more problem not shown"},
        {25, 3, 20, 0, "5 more problems and 3 more warnings not shown"},
        {15, 8, 15, 5, "3 more warnings not shown"},
        {10, 14, 10, 10, "4 more warnings not shown"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.errors) + " errors, " + std::to_string(c.warnings) +
                     " warnings");
        std::string path = program_file("many.toml", program(c.errors, c.warnings));
        // The limit must hold for a dry run and for a plain load alike. The empty string stands
        // for no option and is not passed on.
        for (const char* check : {"--check", ""}) {
            std::vector<std::string> args = {path};
            if (*check) args.insert(args.begin(), check);
            ToolRun run = load(args);
            EXPECT_EQ(run.status, 2);
            std::istringstream lines(run.err);
            int errors = 0, warnings = 0;
            std::string line, rest;
            // The summary line starts with the tool's name and not with the path, so it ends the
            // loop.
            while (std::getline(lines, line) && line.rfind(path + ":", 0) == 0) {
                // Warnings are told apart first, then errors by the opcode they name. Whatever
                // else starts with the path is taken for the line that counts the rest.
                if (line.find(": warning: ") != std::string::npos) {
                    ++warnings;
                } else if (line.find(": opcode 9") != std::string::npos ||
                           line.find(".opcode: 9: ") != std::string::npos) {
                    ++errors;
                } else {
                    // Stays empty when everything was printed. An error of another kind would land
                    // here too and fail the comparison below, unless the line about the rest came
                    // after it.
                    rest = line;
                }
            }
            EXPECT_EQ(errors, c.printed_errors) << run.err;
            EXPECT_EQ(warnings, c.printed_warnings) << run.err;
            EXPECT_EQ(rest, c.rest.empty() ? ""
                                           : path + ": " + c.rest +
                                                 ": ddspulse-load --check --format json lists "
                                                 "them all")
                << run.err;
        }
        // The JSON report is read from standard output, and the exit status must still say that
        // the program is bad.
        ToolRun json = load({"--check", "--format", "json", path});
        EXPECT_EQ(json.status, 2);
        // at throws when the key is absent, so a report without the list fails the test and does
        // not pass for an empty one.
        auto count = [&json](const std::string& key) {
            return nlohmann::json::parse(json.out).at(key).size();
        };
        // Compared with the full numbers and not the printed ones: the limit of 20 must not reach
        // the report.
        EXPECT_EQ(count("problems"), static_cast<std::size_t>(c.errors));
        EXPECT_EQ(count("warnings"), static_cast<std::size_t>(c.warnings));
    }
}

}  // namespace
}  // namespace load_test

// A TOML program's [[instructions]] tables are read a few hundred at a time: whatever the file
// holds, the reading must give what the whole file parsed at once gives, every value, line and
// message alike. Each case is read as written and again with its last header spelled with an
// escape ([["instruction\u0073"]], the same key), which the reader does not take apart, so that
// the file is parsed whole.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "ddspulse/program/check.h"
#include "ddspulse/program/read.h"
#include "ddspulse/program/stop.h"
#include "ddspulse/program/write.h"
#include "document.h"

namespace {

using ddspulse::program::Format;
using ddspulse::program::Instruction;
using ddspulse::program::NumberOrName;
using ddspulse::program::Problem;
using ddspulse::program::read_program;
using ddspulse::program::ReadResult;

const std::string kHeader = "[[instructions]]";
const std::string kEscapedHeader = "[[\"instruction\\u0073\"]]";

const std::string kTop =
    "format = \"ddspulse-program\"\n"
    "version = 1\n"
    "frequency_registers = [6.25, 10.0]\n"
    "phase_bank_a = [0.0, 90.0]\n"
    "phase_bank_b = [0.0, 180.0]\n"
    "\n"
    "[board]\n"
    "clock_mhz = 100.0\n"
    "\n";

// Instruction k, its keys in an order of its own; one in 97 is written wrong in two ways.
std::string instruction(int k) {
    std::string text = kHeader + "\n";
    if (k % 7 == 0) text += "label = \"at" + std::to_string(k) + "\"\n";
    text += "frequency_register = " + std::to_string(k % 2) + "\n";
    text += "channel_b = " + std::string(k % 3 == 0 ? "true" : "false") + "\n";
    text += "phase_a_register = 1\nphase_b_register = 0\nchannel_a = true\n";
    text += "flags = " + std::string(k % 5 == 0 ? "[0, 3]" : "0x1f") + "\n";
    text += "opcode = " + std::to_string(k % 97 == 50 ? 99 : 0) + "\n";
    if (k % 97 == 60) text += "colour = \"red\"\n";
    text += "length_ns = " + std::to_string(100 + k) + ".0\n\n";
    return text;
}

std::string instructions(int count, int from = 0) {
    std::string text;
    for (int k = from; k < from + count; ++k) text += instruction(k);
    return text;
}

std::string replaced_first(std::string text, const std::string& from, const std::string& to) {
    std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string replaced_last(std::string text, const std::string& from, const std::string& to) {
    std::size_t at = text.rfind(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

struct Case {
    const char* name;
    std::string text;
};

const Case kCases[] = {
    {"a long program, over several pieces", kTop + instructions(700)},
    {"keys after the run, some sorting before the list and some after",
     kTop + instructions(300) +
         "[tolerances]\nlength_ns = 1.0\n[opcode_names]\nwait = 8\n[flag_names]\nx = 1\n"},
    {"a table inside an instruction",
     kTop + instructions(260) + "[instructions.extra]\nx = 1\n" + instructions(3, 260)},
    {"a syntax error in a later piece",
     kTop + instructions(600) + kHeader + "\nopcode = = 1\n" + instructions(2, 601)},
    {"a key given twice in a later piece",
     kTop + instructions(300) + kHeader + "\nopcode = 1\nopcode = 2\n"},
    {"the list continued after another table",
     kTop + instructions(280) + "[tolerances]\nlength_ns = 1.0\n" + instructions(2, 280)},
    {"the list as a table after the run", kTop + instructions(3) + "[instructions]\nx = 1\n"},
    {"a dotted key of the list before the run",
     replaced_first(kTop, "[board]", "instructions.x = 1\n[board]") + instructions(3)},
    {"a sub-table of the list before the run",
     kTop + "[instructions.x]\ny = 1\n" + instructions(3)},
    {"a header in a multi-line string", kTop + instructions(2) + kHeader + "\nlabel = \"\"\"\n" +
                                            kHeader + "\nopcode = 1\n\"\"\"\n" +
                                            instructions(300, 3)},
    {"blanks before the headers and comments after them",
     kTop + replaced_first(instructions(1), kHeader, "  \t" + kHeader + " # first") +
         instructions(290, 1)},
    {"a header after a value on its line",
     kTop + instructions(2) + "x = 1 " + kHeader + "\n" + instructions(1, 2)},
    {"CRLF line ends",
     [] {
         std::string text, lf = kTop + instructions(270);
         for (char c : lf) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return text;
     }()},
    {"no instructions at all", kTop},
    {"the run at the end without a line end", kTop + instructions(1) + "length_ns = 5.0"},
};

std::string located(const NumberOrName& value, const ddspulse::program::Program& program) {
    return (value.is_name ? program.name(value.name) : std::to_string(value.number)) + "@" +
           std::to_string(value.line);
}

// Everything the reading gives that a message or the load could show: the problems, the
// program as the writer spells it, and the line of every instruction and of its values.
std::string everything(const ReadResult& read) {
    std::string out = "program: " + std::to_string(read.is_program) + "\n";
    for (const Problem& p : read.problems.errors) {
        out += std::to_string(p.line) + ": " + p.where + ": " + p.given + ": " + p.why + "\n";
    }
    if (!read.problems.errors.empty()) return out;
    out += ddspulse::program::write_program(read.program, Format::json);
    const auto& program = read.program;
    for (const Instruction& ins : program.instructions) {
        out += std::to_string(ins.line) + " " + located(ins.flags.number, program) + " " +
               located(ins.operand, program);
        for (const auto* value : {&ins.frequency_register, &ins.phase_b_register, &ins.opcode}) {
            if (*value) out += " " + located(**value, program);
        }
        if (ins.length_ns) out += " " + std::to_string(ins.length_ns->line);
        out += "\n";
    }
    auto checked = ddspulse::program::check_program(read.program);
    for (const auto* list : {&checked.problems.errors, &checked.problems.warnings}) {
        for (const Problem& p : *list) out += std::to_string(p.line) + ": " + p.why + "\n";
    }
    return out;
}

TEST(TomlPiecesTest, EachFileReadsAsTheWholeFileParsedAtOnce) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string whole = replaced_last(c.text, kHeader, kEscapedHeader);
        if (c.text.find(kHeader) != std::string::npos) {
            ASSERT_NE(whole, c.text);
        }
        ReadResult in_pieces = read_program(c.text, Format::toml);
        ReadResult at_once = read_program(whole, Format::toml);
        EXPECT_EQ(everything(in_pieces), everything(at_once));
    }
}

// The cases above must reach what they are about: a long program read, and each kind of
// refusal met, so that the comparison is not between two empty readings.
TEST(TomlPiecesTest, TheCasesReadProgramsAndMeetTheirRefusals) {
    ReadResult long_program = read_program(kCases[0].text, Format::toml);
    EXPECT_TRUE(long_program.is_program);
    EXPECT_EQ(long_program.program.instructions.size(), 700u);
    ReadResult syntax = read_program(kCases[3].text, Format::toml);
    ASSERT_EQ(syntax.problems.errors.size(), 1u);
    EXPECT_EQ(syntax.problems.errors[0].where, "TOML");
    ReadResult continued = read_program(kCases[5].text, Format::toml);
    EXPECT_EQ(continued.program.instructions.size(), 282u);
}

// A stop requested while the first piece's instructions are handed over, the later pieces not
// yet parsed, ends the reading before the next piece, as a stop during a whole text's parse is
// seen once it ends: a program of fewer instructions than a stop poll counts is read no further.
TEST(TomlPiecesTest, AStopWhileThePiecesAreReadEndsTheReading) {
    std::string text = kTop + instructions(1000);
    std::size_t taken = 0;
    ddspulse::program::ItemStream stream{"instructions",
                                         [&](const ddspulse::program::Node&, std::size_t index) {
                                             if (index == 0)
                                                 ddspulse::program::request_stop(SIGINT);
                                             ++taken;
                                         }};
    ddspulse::program::Document document = ddspulse::program::read_toml_document(text, &stream);
    ddspulse::program::clear_stop();
    EXPECT_EQ(document.stopped, SIGINT);
    EXPECT_EQ(taken, 256u);
}

}  // namespace

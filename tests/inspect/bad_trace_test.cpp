// Traces that do not fit the library's writes: each gives a warning naming its line; a line
// that is not in the trace format is an error with its line number.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <variant>

#include "inspect_test_support.h"
#include "register_map.h"
#include "trace_reader.h"

namespace {

using namespace inspect_test;

// Ends each entry with a newline, so the pieces built here can be joined with + and an entry
// counts as one line of the trace.
std::string lines(std::initializer_list<std::string> list) {
    std::string text;
    for (const std::string& l : list) text += l + "\n";
    return text;
}

// The four writes that open a load of one memory on a board at 0x340, lines n to n + 3.
std::string opening(int target, int word_bytes) {
    // Base 0x340 and load address 0 are fixed. The order reset, word size, target, address is what
    // the decoder takes for an opening; in the cases below target 0 with 10-byte words is the
    // instruction memory and target 1 with 4-byte words the frequency registers.
    return lines({write_line(0x340, 0), write_line(0x342, word_bytes), write_line(0x343, target),
                  write_line(0x344, 0)});
}

std::string data(std::initializer_list<int> bytes) {
    std::string text;
    for (int b : bytes) text += write_line(0x346, b) + "\n";
    return text;
}

std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int n = 0; n < times; ++n) out += text;
    return out;
}

// 6000 status reads of the 3000 ports from 0xf800 on, past 0xffff, each port read twice and
// in no order.
std::string scattered_status_reads() {
    std::string text;
    for (int n = 0; n < 6000; ++n) {
        // 7919 shares no factor with 3000, so 3000 consecutive values of n reach each remainder
        // once and 6000 reach it twice. The mask wraps the ports: 0xf800 + 2999 is 0x103b7 and
        // becomes 0x03b7, the top of the last range in the expected message. The largest product,
        // 5999 * 7919, is about 47.5 million and fits an int.
        int port = (0xf800 + n * 7919 % 3000) & 0xffff;
        char line[32];
        std::snprintf(line, sizeof line, "kx_inp 0x%04x -> 0\n", port);
        text += line;
    }
    return text;
}

// The golden trace as a board at new_base would see it: every port moved by the same amount.
std::string shifted_demo_trace(int new_base) {
    std::istringstream golden(read_file(DDSPULSE_GOLDEN_TRACE));
    std::string out;
    for (std::string line; std::getline(golden, line);) {
        // The first " 0x" on a line comes before the port; on a write the value's 0x follows later
        // and is left alone.
        std::size_t at = line.find(" 0x");
        // InitMorvix and CloseMorvix lines carry no port and pass through unchanged.
        if (line.rfind("kx_", 0) == 0 && at != std::string::npos) {
            int port = std::stoi(line.substr(at + 3, 4), nullptr, 16);
            char moved[8];
            // Four digits replace four, so the line keeps its form: with new_base 0x300, port 0346
            // becomes 0306. The moved port must stay from 0 to 0xffff, or the text would no longer
            // be four digits.
            std::snprintf(moved, sizeof moved, "%04x", port - 0x340 + new_base);
            line.replace(at + 3, 4, moved);
        }
        out += line + "\n";
    }
    return out;
}

// A trace and one warning it must give among whatever others it gives; says may be only a part of
// the message.
struct WarningCase {
    const char* name;
    std::string trace;
    int line;
    const char* says;
};

// Traces here may lack InitMorvix, which brings a warning of its own, so each case looks for its
// warning among all the ones given and does not count them.
TEST(BadTraceWarnings, EachNamesItsLine) {
    const std::string frequency = opening(1, 4);  // lines 1 to 4
    const std::string instructions = opening(0, 10);
    const WarningCase cases[] = {
        {"data before any load is opened", data({0x10, 0x00}) + frequency, 1,
         "2 writes to DATA with no load open, before any load is opened"},
        {"data after the load ended",
         frequency + data({1, 2, 3, 4}) + lines({write_line(0x347, 0)}) + data({5}), 10,
         "1 write to DATA with no load open, after the load ended at line 9"},
        {"a word cut short by the end of a load",
         frequency + data({0x10, 0x00, 0x00}) + lines({write_line(0x347, 0)}), 8,
         "cuts word 0 of the frequency registers short after 3 of its 4 bytes (from line 5)"},
        {"an instruction cut short by the next opening",
         instructions + data({1, 1, 0xff, 0, 0, 0}) + frequency, 11,
         "cuts word 0 of the instruction memory short after 6 of its 10 bytes"},
        {"a 17th word for a register bank", frequency + repeat(data({0, 0, 0, 1}), 17), 69,
         "word 16 for the frequency registers, which hold 16 words (0 to 15): not applied"},
        {"a write to offset 5", lines({write_line(0x345, 0)}), 1,
         "port 0x0345, offset 5, which the board does not use"},
        {"a write outside the eight ports", lines({write_line(0x348, 0)}), 1,
         "1 write to port 0x0348 (not one of the board's eight, 0x0340-0x0347)"},
        {"a board at another base", shifted_demo_trace(0x300), 2,
         "71 writes to ports 0x0300, 0x0302-0x0304 and 0x0306-0x0307 (none of the board's "
         "eight, 0x0340-0x0347): not applied; a board at another base? try --port-base 0x0300"},
        {"a status read of another port", lines({"kx_inp 0x0000 -> 5"}), 1,
         "status read of port 0x0000, which is not the board's status register 0x0340"},
        {"a value that is not a byte", frequency + lines({"kx_outp 0x0346 0x100 -> 0"}), 5,
         "value 0x100 written to DATA (0x0346) is not a byte (0 to 255): not applied"},
        {"a negative value", lines({"kx_outp 0x0340 -0x01 -> 0"}), 1,
         "value -0x01 written to RESET (0x0340) is not a byte"},
        {"a failed write in the middle of a word",
         frequency + data({0x10}) + lines({write_line(0x346, 0, 7)}), 6,
         "write of 0x00 to DATA (0x0346) failed with result 7: not applied; the board holds 1 of "
         "the 4 bytes of word 0 of the frequency registers, and the bytes that follow complete it "
         "out of step with the words sent"},
        {"an opening cut short by a failed write",
         lines({write_line(0x340, 0), write_line(0x342, 4), write_line(0x343, 1, -3)}), 1,
         "load opening cut short by the failed write at line 3 (result -3); the "
         "board was reset and no load is open"},
        {"a run cut short by a failed write",
         lines({write_line(0x340, 0), write_line(0x342, 0xff, 2)}), 1,
         "run sequence cut short by the failed write at line 2 (result 2)"},
        {"an opening that fits no memory", opening(1, 10), 1,
         "load opening with word size 10, target 1 and load address 0 fits no memory"},
        {"an opening of a fifth memory", opening(4, 4), 1, "target 4"},
        {"an opening at load address 1",
         lines({write_line(0x340, 0), write_line(0x342, 4), write_line(0x343, 1),
                write_line(0x344, 1)}),
         1, "load opening with word size 4, target 1 and load address 1 fits no memory"},
        {"a halt in the middle of a word ends the load",
         frequency + data({0, 0, 0, 1, 0x10, 0x20}) + lines({write_line(0x340, 0)}) + data({5}), 11,
         "the end of the load cuts word 1 of the frequency registers short after 2 of its 4"},
        {"data after a halt is not applied",
         frequency + data({0, 0, 0, 1, 0x10, 0x20}) + lines({write_line(0x340, 0)}) + data({5}), 12,
         "1 write to DATA with no load open, after the load ended at line 11"},
        {"a control write outside every sequence", lines({write_line(0x343, 1)}), 1,
         "write of 0x01 to TARGET (0x0343) is not part of a load opening, the run sequence or a "
         "halt"},
        {"a load never ended", frequency + data({0, 0, 0, 1}), 8,
         "the trace ends with the load of the frequency registers opened at line 1 never ended"},
        {"a reload that writes fewer words",
         frequency + data({0, 0, 0, 1, 0, 0, 0, 2}) + frequency + data({0, 0, 0, 3}) +
             lines({write_line(0x347, 0)}),
         21,
         "wrote only 1 of the 2 words it held before; words 1 to 1 keep their values from an "
         "earlier load"},
        {"an opcode the library never writes",
         instructions + data({0, 0, 0, 0, 0, 0x0c, 0, 0, 0, 2}), 5,
         "instruction 0 has opcode 12, which the library never writes"},
        {"a count below the library's least", instructions + data({0, 0, 0, 0, 0, 0, 0, 0, 0, 1}),
         5, "instruction 0 has length count 1, below the library's least count of 2"},
    };
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(c.name);
        BoardContents contents = decode(c.trace);
        bool found = false;
        // Line and text must match in the same warning; a right message at another line does not
        // count.
        for (const Warning& w : contents.warnings) {
            found = found || (w.line == c.line && w.message.find(c.says) != std::string::npos);
        }
        // GoogleTest evaluates the streamed part only when the check fails, so the lambda that
        // lists all warnings runs only then.
        EXPECT_TRUE(found) << "expected at line " << c.line << ": " << c.says << "\ngot:\n"
                           << [&] {
                                  std::string all;
                                  for (const Warning& w : contents.warnings) {
                                      all.append(std::to_string(w.line) + ": ").append(w.message);
                                      all += "\n";
                                  }
                                  return all;
                              }();
    }
}

// Unlike WarningCase, describes the only warning its trace may give, with its whole message and
// both ends of its run.
struct ExactWarning {
    const char* name;
    std::string trace;
    int port_base;
    int line;
    // Where the run ends; the same as line when one call alone makes the warning.
    int last_line;
    const char* message;
};

// Warnings that a trace can repeat any number of times: one warning for each run, with its
// count, its first and last lines, and the ports named as they are, also past 0xffff.
TEST(BadTraceWarnings, RepeatsAreJoinedAndCounted) {
    const std::string open = "InitMorvix -> 0\n";
    const ExactWarning cases[] = {
        {"200 writes to one port that is not the board's",
         open + repeat(lines({write_line(0x350, 1)}), 200), 0x340, 2, 201,
         "200 writes to port 0x0350 (not one of the board's eight, 0x0340-0x0347): not applied; "
         "a board at another base? try --port-base 0x0350"},
        {"stray writes between the bytes of a load",
         open + opening(1, 4) + repeat(lines({write_line(0x346, 0), write_line(0x351, 0)}), 4) +
             lines({write_line(0x347, 0)}),
         0x340, 7, 13,
         "4 writes to port 0x0351 (not one of the board's eight, 0x0340-0x0347): not applied; a "
         "board at another base? try --port-base 0x0351"},
        {"writes to eight ports that pass 0xffff",
         open + lines({write_line(0xfffc, 0), write_line(0xfffd, 0), write_line(0xfffe, 0),
                       write_line(0xffff, 0), write_line(0x0000, 0), write_line(0x0001, 0),
                       write_line(0x0002, 0), write_line(0x0003, 0)}),
         0x340, 2, 9,
         "8 writes to ports 0xfffc-0xffff and 0x0000-0x0003 (none of the board's eight, "
         "0x0340-0x0347): not applied"},
        {"a board at the highest base",
         open + lines({write_line(0x0000, 0), write_line(0x0001, 0)}), 0xfff8, 2, 3,
         "2 writes to ports 0x0000-0x0001 (none of the board's eight, 0xfff8-0xffff): not "
         "applied; a board at another base? try --port-base 0x0000"},
        {"ports far apart",
         open + lines({write_line(0x10, 0), write_line(0x20, 0), write_line(0x30, 0),
                       write_line(0x40, 0), write_line(0x50, 0)}),
         0x340, 2, 6,
         "5 writes to 5 ports in 0x0010-0x0050 (none of the board's eight, 0x0340-0x0347): not "
         "applied"},
        {"writes after a failed open",
         "InitMorvix -> -1\n" + lines({write_line(0x340, 0, -1), write_line(0x342, 4, -1),
                                       write_line(0x343, 1, -1), write_line(0x344, 0, -1)}),
         0x340, 2, 5,
         "4 writes to ports 0x0340 and 0x0342-0x0344 failed with result -1: not applied"},
        {"failed writes with different results",
         open +
             lines({write_line(0x346, 1, -1), write_line(0x346, 2, -7), write_line(0x346, 3, 5)}),
         0x340, 2, 4, "3 writes to DATA (0x0346) failed with results from -7 to 5: not applied"},
        {"failed writes in the middle of words",
         open + opening(1, 4) + data({1}) + lines({write_line(0x346, 0, -1)}) + data({2, 3, 4, 5}) +
             lines({write_line(0x346, 0, -2)}) + data({6, 7, 8}) + lines({write_line(0x347, 0)}),
         0x340, 7, 12,
         "2 writes to DATA (0x0346) failed with results from -2 to -1 in the middle of words 0 to "
         "1 of the frequency registers: not applied; the bytes that follow complete them out of "
         "step with the words sent"},
        {"status reads of other ports",
         open + lines({"kx_inp 0x0000 -> 5", "kx_inp 0x0001 -> 5", "kx_inp 0x0340 -> 0",
                       "kx_inp 0x0002 -> 5"}),
         0x340, 2, 5,
         "3 status reads of ports 0x0000-0x0002, not the board's status register 0x0340"},
        {"thousands of status reads of other ports, out of order and each port again",
         open + "kx_inp 0x4000 -> 0\n" + scattered_status_reads(), 0x8000, 2, 6002,
         "6001 status reads of ports 0x4000 and 0xf800-0xffff and 0x0000-0x03b7, not the board's "
         "status register 0x8000"},
        {"status reads the driver refused",
         open + lines({"kx_inp 0x0340 -> -1", "kx_inp 0x0340 -> -9"}), 0x340, 2, 3,
         "2 status reads at port 0x0340 returned values from -9 to -1, which are not bytes (0 "
         "to 255): the driver refused the reads"},
        {"a status read between writes outside the ports",
         open + lines({write_line(0x350, 1), "kx_inp 0x0340 -> 0", write_line(0x350, 1)}), 0x340, 2,
         4,
         "2 writes to port 0x0350 (not one of the board's eight, 0x0340-0x0347): not applied; "
         "a board at another base? try --port-base 0x0350"},
        {"openings that fit no memory, one after another",
         open + opening(1, 10) + opening(7, 4) + opening(0, 4), 0x340, 2, 13,
         "3 load openings fit no memory (word size 10 with target 0, 4 with targets 1 to 3, "
         "address 0); the board was reset each time and no load is open"},
        {"openings cut short, one after another",
         open + lines({write_line(0x340, 0), write_line(0x342, 4, -4), write_line(0x340, 0),
                       write_line(0x342, 10, 3)}),
         0x340, 2, 5,
         "2 load openings were cut short by failed writes (results from -4 to 3); the board was "
         "reset each time and no load is open"},
        {"values that are not bytes",
         open + opening(1, 4) + repeat(lines({"kx_outp 0x0346 0x100 -> 0"}), 3) +
             lines({write_line(0x347, 0)}),
         0x340, 6, 8, "3 values written to DATA (0x0346) are not bytes (0 to 255): not applied"},
        {"words beyond a register bank",
         open + opening(1, 4) + repeat(data({0, 0, 0, 1}), 18) + lines({write_line(0x347, 0)}),
         0x340, 70, 74,
         "words 16 to 17 for the frequency registers, which hold 16 words (0 to "
         "15): not applied"},
        {"instructions with an opcode the library never writes",
         open + opening(0, 10) + repeat(data({0, 0, 0, 0, 0, 0x0c, 0, 0, 0, 2}), 3) +
             lines({write_line(0x347, 0)}),
         0x340, 6, 26,
         "3 instructions, from 0 to 2, have opcode 12, which the library never writes (it "
         "writes 0 to 8)"},
        {"calls before any open", lines({write_line(0x340, 0), write_line(0x340, 0)}), 0x340, 1, 2,
         "2 calls before the driver was opened (no InitMorvix) succeeded in this trace; the "
         "board's driver refuses them with -1"},
        {"a call after the close", open + lines({"CloseMorvix -> 0", write_line(0x340, 0)}), 0x340,
         3, 3,
         "1 call after the driver was closed at line 2 succeeded in this trace; the board's "
         "driver refuses it with -1"},
        {"calls after a failed open",
         lines({"InitMorvix -> -3", write_line(0x340, 0), "kx_inp 0x0340 -> 0"}), 0x340, 2, 3,
         "2 calls after InitMorvix failed at line 1 (result -3) succeeded in this trace; the "
         "board's driver refuses them with -1"},
        {"a refused status read", open + lines({"kx_inp 0x0340 -> -1"}), 0x340, 2, 2,
         "status read at 0x0340 returned -1, which is not a byte (0 to 255): the driver refused "
         "the read"},
        {"a status above a byte", open + lines({"kx_inp 0x0340 -> 256"}), 0x340, 2, 2,
         "status read at 0x0340 returned 256, which is not a byte (0 to 255): no driver returns "
         "it"},
    };
    for (const ExactWarning& c : cases) {
        SCOPED_TRACE(c.name);
        BoardContents contents = decode(c.trace, c.port_base);
        // Lists the warnings with their line ranges for a failed check, since the count alone
        // would not tell which warning was too many.
        std::string all;
        for (const Warning& w : contents.warnings) {
            all += std::to_string(w.line) + "-" + std::to_string(w.last_line) + ": " +
                   std::string(w.message) + "\n";
        }
        // Stops the test on any other count: the checks below index the first warning, which an
        // empty list does not have. The cases after a failing one are then not run, as ASSERT
        // returns from the test.
        ASSERT_EQ(contents.warnings.size(), 1u) << all;
        EXPECT_EQ(contents.warnings[0].line, c.line) << all;
        EXPECT_EQ(contents.warnings[0].last_line, c.last_line) << all;
        EXPECT_EQ(contents.warnings[0].message, c.message);
    }
}

// Each failed write with a result of its own once made a run of its own, and every write
// looked through all of them: at this size that took minutes, where one run takes a moment.
TEST(BadTraceWarnings, FailedWritesWithDistinctResultsAreOneWarningAtAnySize) {
    constexpr int kWrites = 200000;
    std::string trace = "InitMorvix -> 0\n";
    for (int n = 1; n <= kWrites; ++n) trace += write_line(0x346, 0x10, -n) + "\n";
    BoardContents contents = decode(trace);
    ASSERT_EQ(contents.warnings.size(), 1u);
    EXPECT_EQ(contents.warnings[0].last_line, kWrites + 1);
    EXPECT_EQ(contents.warnings[0].message,
              "200000 writes to DATA (0x0346) failed with results from -200000 to -1: not "
              "applied");
}

// A board command ends a run: the same warning on both sides of it is given twice.
TEST(BadTraceWarnings, ACommandEndsARun) {
    BoardContents contents =
        decode("InitMorvix -> 0\n" + lines({write_line(0x345, 0), write_line(0x340, 0),
                                            write_line(0x345, 0), write_line(0x345, 0)}));
    ASSERT_EQ(contents.warnings.size(), 2u);
    EXPECT_EQ(contents.warnings[0].line, 2);
    EXPECT_EQ(contents.warnings[1].line, 4);
    EXPECT_EQ(contents.warnings[1].last_line, 5);
    EXPECT_EQ(contents.warnings[1].message,
              "2 writes to port 0x0345, offset 5, which the board does not use: not applied");
}

// Many runs open at once, their lines taking turns: each run still joins only its own.
TEST(BadTraceWarnings, RunsThatTakeTurnsAreEachJoined) {
    std::string turn;
    // 0x100 is not a byte, so none of these writes is applied as a board command, not even the one
    // to RESET, and the runs stay open from turn to turn.
    for (int port = 0x340; port < 0x348; ++port) turn += write_line(port, 0x100) + "\n";
    // A failed write, a status read of another port and a refused status read bring the turn to 11
    // lines, each belonging to a run of its own.
    turn += lines({write_line(0x346, 0x10, -1), "kx_inp 0x0341 -> 0", "kx_inp 0x0340 -> -1"});
    BoardContents contents = decode("InitMorvix -> 0\n" + repeat(turn, 3));
    ASSERT_EQ(contents.warnings.size(), 11u);
    for (int port = 0x340; port < 0x348; ++port) {
        const Warning& w = contents.warnings[static_cast<std::size_t>(port - 0x340)];
        EXPECT_EQ(w.line, port - 0x340 + 2);
        // Two turns of 11 lines after the first: 2 + 22 = 24 for port 0x340.
        EXPECT_EQ(w.last_line, port - 0x340 + 24);
        EXPECT_EQ(w.message, "3 values written to " + register_label(port, 0x340) +
                                 " are not bytes (0 to 255): not applied");
    }
    EXPECT_EQ(contents.warnings[8].message,
              "3 writes to DATA (0x0346) failed with result -1: not applied");
    EXPECT_EQ(contents.warnings[9].message,
              "3 status reads of port 0x0341, not the board's status register 0x0340");
    // The last line of the last turn: 1 + 3 * 11.
    EXPECT_EQ(contents.warnings[10].last_line, 34);
}

// Checks the decoded contents, not the warnings: writes that fail, overrun a bank or are left out
// of a reload must leave the registers as the board would hold them.
TEST(BadTraceWarnings, WhatDidNotReachTheBoardIsNotApplied) {
    // The failed byte is not applied: the next call's bytes fill the word as the board sees it.
    BoardContents failed = decode(opening(1, 4) + data({0x10}) +
                                  lines({write_line(0x346, 0x22, 1)}) + data({0x33, 0x44, 0x55}));
    ASSERT_EQ(failed.frequency.size(), 1u);
    // 0x22 failed and is skipped, so 0x10, 0x33, 0x44 and 0x55 make up the word.
    EXPECT_EQ(failed.frequency[0].word, 0x10334455u);

    // A word beyond the 16 registers changes none of them.
    BoardContents overfull =
        decode(opening(1, 4) + repeat(data({0, 0, 0, 1}), 16) + data({9, 9, 9, 9}));
    EXPECT_EQ(overfull.frequency.size(), 16u);
    // If the 17th word wrapped round to register 0, this would be 0x09090909.
    EXPECT_EQ(overfull.frequency[0].word, 1u);

    // A reload overwrites from word 0 and keeps the rest.
    BoardContents reloaded =
        decode(opening(2, 4) + data({0, 0, 0, 1, 0, 0, 0, 2}) + opening(2, 4) + data({0, 0, 0, 3}));
    ASSERT_EQ(reloaded.phase_a.size(), 2u);
    // Word 0 comes from the second load and word 1 from the first, so the bank holds 3 and 2.
    EXPECT_EQ(reloaded.phase_a[0].word, 3u);
    EXPECT_EQ(reloaded.phase_a[1].word, 2u);
}

// The same trace decoded for a board at 0x340 is the case of 71 unapplied writes above; here the
// base matches and the contents come through.
TEST(BadTraceWarnings, TheRightPortBaseDecodesAShiftedTraceCleanly) {
    BoardContents contents = decode(shifted_demo_trace(0x300), 0x300);
    // front() is evaluated only when the check fails, that is when the list has at least one
    // warning; on an empty list it would be undefined.
    EXPECT_TRUE(contents.warnings.empty()) << contents.warnings.front().message;
    // Without the counts, a decoder that silently ignored the whole trace would pass.
    EXPECT_EQ(contents.instructions.size(), 3u);
    EXPECT_EQ(contents.phase_b.size(), 2u);
}

// A line that must be refused and a part of the reason the error must give.
struct ErrorCase {
    const char* text;
    const char* says;
};

TEST(BadTraceErrors, ALineNotInTheFormatStopsWithItsNumber) {
    // Some entries sit just past a limit: 2147483648 is one above the largest int, and 0x100000000
    // needs 33 bits. Others are nearly right: -0x00 has a minus sign on a value that is not
    // negative, 0x0A has an upper-case digit, and two entries differ from valid lines only by a
    // trailing blank.
    const ErrorCase cases[] = {
        {"kx_outp 0x346 0x10 -> 0", "the port as 0x and four lower-case hex digits"},
        {"kx_outp 0x03460 0x10 -> 0", "four lower-case hex digits"},
        {"kx_outp 0x0346 0x1 -> 0", "at least two lower-case hex digits"},
        {"kx_outp 0x0346 0x0A -> 0", "at least two lower-case hex digits"},
        {"kx_outp 0x0346 10 -> 0", "at least two lower-case hex digits"},
        {"kx_outp 0x0346 -0x00 -> 0", "a minus sign before it when negative"},
        {"kx_outp 0x0346 0x100000000 -> 0", "at least two lower-case hex digits"},
        {"kx_outp 0x0346 0x10 ->0", "the result as a signed decimal int"},
        {"kx_outp 0x0346 0x10 -> ", "the result as a signed decimal int"},
        {"kx_outp 0x0346 0x10 -> 0 ", "the result as a signed decimal int ending the line"},
        {"kx_outp 0x0346 0x10 -> 2147483648", "signed decimal int"},
        {"kx_outp 0x0346 0x10 -> 0x1", "signed decimal int"},
        {"kx_inp 0x0340", "\" -> \" and the result"},
        {"kx_inp 0x0340 -> ", "the result as a signed decimal int"},
        {"kx_inp 0x0340 -> -", "the result as a signed decimal int"},
        {"kx_inp 0x0340 -> --1", "the result as a signed decimal int"},
        {"kx_inp 0x0340 -> 1 ", "the result as a signed decimal int ending the line"},
        {"kx_inp 0x0340 -> 12345678a", "the result as a signed decimal int"},
        {"kx_inp 0x034G -> 0", "four lower-case hex digits"},
        {"kx_inp 0x0340  -> 0", "\" -> \" and the result"},
        {"kx_outp 0x0346 0x1g -> -1", "at least two lower-case hex digits"},
        {"kx_outp 0x0346 0x10 -> -1x", "the result as a signed decimal int"},
        {"InitMorvix", "\" -> \" and the result"},
        {"KX_OUTP 0x0346 0x10 -> 0", "a driver call: InitMorvix, CloseMorvix, kx_outp or kx_inp"},
        {"", "a driver call"},
        {" kx_outp 0x0346 0x10 -> 0", "a driver call"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in("InitMorvix -> 0\n" + write_line(0x340, 0) + "\n" + c.text +
                              "\nCloseMorvix -> 0\n");
        auto result = read_trace(in);
        // Stops before std::get, which would throw if the result held calls instead of an error.
        ASSERT_TRUE(std::holds_alternative<TraceError>(result));
        const TraceError& error = std::get<TraceError>(result);
        EXPECT_EQ(error.line, 3);
        EXPECT_NE(error.message.find(c.says), std::string::npos) << error.message;
        // The error must quote the line as it stands, with its blanks; for the empty line that is
        // a pair of quotes with nothing between them.
        EXPECT_NE(error.message.find(std::string("got \"") + c.text + "\""), std::string::npos)
            << error.message;
    }
}

// Port calls with results of every length, read the same whichever way a line is read.
TEST(BadTraceErrors, PortCallsWithAnyResultAreRead) {
    struct Case {
        const char* text;
        CallKind kind;
        int port;
        // What was written; for a kx_inp line it is expected to be 0, and what was read is in
        // result.
        int value;
        int result;
    };
    // The results range over short and long digit strings: 000000012 has nine digits and means 12,
    // 999999999 is the largest nine-digit number, and 1234567890 has ten. -0 reads as 0. The least
    // int is written -2147483647 - 1 because 2147483648 does not fit an int and the minus sign is
    // applied after.
    const Case cases[] = {
        {"kx_inp 0x0340 -> 0", CallKind::PortRead, 0x340, 0, 0},
        {"kx_inp 0xabcd -> -0", CallKind::PortRead, 0xabcd, 0, 0},
        {"kx_inp 0x0341 -> 000000012", CallKind::PortRead, 0x341, 0, 12},
        {"kx_inp 0xffff -> 999999999", CallKind::PortRead, 0xffff, 0, 999999999},
        {"kx_inp 0x0340 -> -123456789", CallKind::PortRead, 0x340, 0, -123456789},
        {"kx_inp 0x0340 -> 1234567890", CallKind::PortRead, 0x340, 0, 1234567890},
        {"kx_outp 0x0346 0x10 -> -5", CallKind::PortWrite, 0x346, 0x10, -5},
        {"kx_outp 0x0000 0xff -> 255", CallKind::PortWrite, 0, 0xff, 255},
        {"kx_outp 0x0346 0x100 -> -1", CallKind::PortWrite, 0x346, 0x100, -1},
        {"kx_outp 0x0346 -0x01 -> -1", CallKind::PortWrite, 0x346, -1, -1},
        {"kx_outp 0x0346 0x10 -> -2147483648", CallKind::PortWrite, 0x346, 0x10, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<TraceCall> calls = parse(std::string("InitMorvix -> 0\n") + c.text + "\n");
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[1].kind, c.kind);
        EXPECT_EQ(calls[1].line, 2);
        EXPECT_EQ(calls[1].port, c.port);
        EXPECT_EQ(calls[1].value, c.value);
        EXPECT_EQ(calls[1].result, c.result);
    }
}

TEST(BadTraceErrors, EveryFormOfTheSimulatorsLinesIsRead) {
    // The lines go through the extremes of the format: the highest port, the least and greatest
    // int as value and as result, a line that ends in a carriage return and newline, and a last
    // line with no newline at all.
    std::vector<TraceCall> calls = parse(
        "InitMorvix -> -1\n"
        "kx_outp 0xffff 0xff -> 0\n"
        "kx_outp 0x0346 -0x80000000 -> -2147483648\n"
        "kx_outp 0x0346 0x7fffffff -> 2147483647\n"
        "kx_inp 0x0340 -> -7\r\n"
        "CloseMorvix -> 3");
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].kind, CallKind::DriverOpen);
    EXPECT_EQ(calls[0].result, -1);
    EXPECT_EQ(calls[1].port, 0xffff);
    EXPECT_EQ(calls[1].value, 0xff);
    // The text has a minus sign and the magnitude 0x80000000, which is one above the largest int,
    // so the digits alone do not fit an int though the value does.
    EXPECT_EQ(calls[2].value, -2147483647 - 1);
    EXPECT_EQ(calls[2].result, -2147483647 - 1);
    EXPECT_EQ(calls[3].value, 2147483647);
    EXPECT_EQ(calls[4].kind, CallKind::PortRead);
    // The carriage return before the newline is not taken as part of the result.
    EXPECT_EQ(calls[4].result, -7);
    EXPECT_EQ(calls[5].kind, CallKind::DriverClose);
    // The final line counts although no newline ends it.
    EXPECT_EQ(calls[5].line, 6);
}

}  // namespace

// Reading a trace as it streams: lines quoted safely in messages, lines longer than any driver
// call, and the unwritten space a stopped writer leaves at the end.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "inspect_test_support.h"
#include "line_quote.h"
#include "trace_reader.h"

namespace {

using namespace inspect_test;

// Each case compares quoted_line's whole result. Printable ASCII and printable UTF-8 pass through,
// a quote or backslash gains a backslash, and a control byte, an invisible character or a
// malformed sequence comes out as one \x escape per byte.
TEST(LineQuote, ShowsWhatATerminalWouldHide) {
    struct Case {
        const char* name;
        std::string line;
        std::string quoted;
    };
    // The input with a NUL is given its length, 4, because a string built from the bare literal
    // would end at "kx". The override's literal is split before "b", which would otherwise be read
    // as another hex digit of \xae. In the bytes that are not UTF-8, \xc3 lacks its continuation
    // byte, so it is escaped alone and the "(" after it is kept.
    const Case cases[] = {
        {"plain text", "kx_outp 0x0346", "\"kx_outp 0x0346\""},
        {"a quote and a backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"NUL", std::string("kx\0p", 4), "\"kx\\x00p\""},
        {"a tab, an escape and DEL", "\t\x1b[2J\x7f", "\"\\x09\\x1b[2J\\x7f\""},
        {"a byte-order mark", "\xef\xbb\xbfkx_outp", "\"\\xef\\xbb\\xbfkx_outp\""},
        {"printable UTF-8 is kept", "5 \xc2\xb5s", "\"5 \xc2\xb5s\""},
        {"a right-to-left override",
         "a\xe2\x80\xae"
         "b",
         "\"a\\xe2\\x80\\xaeb\""},
        {"bytes that are not UTF-8", "\xff\xc3(", "\"\\xff\\xc3(\""},
        {"an overlong form", "\xc0\xaf", "\"\\xc0\\xaf\""},
        {"a surrogate", "\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},
        {"a line cut", std::string(100, 'x'),
         "\"" + std::string(kQuotedCharacters, 'x') + "\"... (100 bytes)"},
        {"escapes count as one character each", std::string(90, '\0'),
         "\"" +
             [] {
                 std::string s;
                 // One NUL becomes four characters of output but counts once towards the limit, so
                 // the cut still falls after kQuotedCharacters input characters.
                 for (std::size_t n = 0; n < kQuotedCharacters; ++n) s += "\\x00";
                 return s;
             }() +
             "\"... (90 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quoted_line(c.line), c.quoted);
    }
    // The second argument is the line's full length when only its start is at hand: three
    // characters fit, yet the ellipsis and the size appear because 5000000 is more than 3.
    EXPECT_EQ(quoted_line("abc", 5000000), "\"abc\"... (5000000 bytes)");
}

TEST(TraceReading, ABadLineIsQuotedEscapedInTheError) {
    CliRun run = run_cli({"-"}, std::string("InitMorvix -> 0\n\xef\xbb\xbfkx_outp\x1b 0x0340\n"));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "ddspulse-inspect: standard input:2: expected a driver call: InitMorvix, "
              "CloseMorvix, kx_outp or kx_inp, e.g. \"kx_outp 0x0340 0x00 -> 0\", got "
              "\"\\xef\\xbb\\xbfkx_outp\\x1b 0x0340\"\n");
    EXPECT_EQ(run.out, "");
}

TEST(TraceReading, ALineLongerThanAnyCallIsCutInTheError) {
    const std::size_t bytes = 5 * 1000 * 1000;
    // The long line ends once at a newline with a call after it and once at the end of the input;
    // both must give the same error.
    for (const char* end : {"\nCloseMorvix -> 0\n", ""}) {
        SCOPED_TRACE(end);
        std::string trace =
            "InitMorvix -> 0\nkx_outp 0x0340 0x00 -> 0" + std::string(bytes, '0') + end;
        CliRun run = run_cli({"-"}, trace);
        EXPECT_EQ(run.status, 2);
        // A bound on the whole message, so that five million bytes of input can't reach the
        // terminal.
        EXPECT_LT(run.err.size(), 400u);
        EXPECT_NE(run.err.find("standard input:2: expected a driver call, at most 4096 bytes, got "
                               "\"kx_outp 0x0340 0x00 -> 0000"),
                  std::string::npos)
            << run.err;
        // The size is that of the whole line, not of the part quoted: "kx_outp 0x0340 0x00 -> 0"
        // is 24 bytes, and with the zeros after it 5000024.
        EXPECT_NE(run.err.find("\"... (" + std::to_string(bytes + 24) + " bytes)\n"),
                  std::string::npos)
            << run.err;
    }
}

TEST(TraceReading, UnwrittenSpaceAtTheEndIsOneWarningAndTheRestDecodes) {
    const std::string golden = read_file(DDSPULSE_GOLDEN_TRACE);
    struct Case {
        const char* name;
        std::string trace;
        const char* says;
    };
    const Case cases[] = {
        {"after the last line", golden + std::string(70000, '\0'),
         "line 75: the trace ends in 70000 bytes of unwritten space: the program that wrote it "
         "stopped without closing the trace\n"},
        {"after a line cut short", golden + "kx_outp 0x03" + std::string(4096, '\0'),
         "line 75: the trace ends in 4096 bytes of unwritten space: the program that wrote it "
         "stopped without closing the trace; the line before that space, \"kx_outp 0x03\", was "
         "cut short and is not applied\n"},
        {"a single byte", golden + std::string(1, '\0'),
         "line 75: the trace ends in 1 byte of unwritten space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliRun run = run_cli({"--clock-mhz", "100", "-"}, c.trace);
        // Status 1 is a trace decoded with warnings, which go to the output with the listing; a
        // bad line gives 2 and an error instead.
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find("Warnings: 1\n  " + std::string(c.says)), std::string::npos)
            << run.out;
        // The same total in each case shows that the golden calls before the zeros were all
        // decoded.
        EXPECT_NE(run.out.find("total 3000000000 ns (3 s)"), std::string::npos) << run.out;
    }
}

// Zeros count as unwritten space only when they run to the end of the trace. Here a newline and a
// call follow, so they are an ordinary bad line.
TEST(TraceReading, NulBytesBeforeMoreTextAreABadLine) {
    std::string trace = "InitMorvix -> 0\n" + std::string(3, '\0') + "\nCloseMorvix -> 0\n";
    CliRun run = run_cli({"-"}, trace);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("standard input:2: expected a driver call"), std::string::npos);
    EXPECT_NE(run.err.find("got \"\\x00\\x00\\x00\""), std::string::npos) << run.err;
}

// Lines that cross the reader's blocks, and one trace read in every way it can arrive.
TEST(TraceReading, ALongTraceReadsTheSameAsAListOfItsCalls) {
    std::string trace = "InitMorvix -> 0\n";
    for (int n = 0; n < 100000; ++n) {
        // The cycles of 8, 256, 5 and 3 make neighbouring calls differ, so a lost or repeated line
        // shows. For n = 15 the port is 0x347, the value 15, the result -1 and the ending "\r\n".
        trace += write_line(0x340 + n % 8, n % 256, n % 5 == 0 ? -1 : 0) + (n % 3 ? "\n" : "\r\n");
    }
    std::istringstream in(trace);
    auto calls = read_trace(in);
    ASSERT_TRUE(std::holds_alternative<std::vector<TraceCall>>(calls));
    const auto& list = std::get<std::vector<TraceCall>>(calls);
    ASSERT_EQ(list.size(), 100001u);
    for (int n = 0; n < 100000; ++n) {
        const TraceCall& call = list[static_cast<std::size_t>(n) + 1];
        ASSERT_EQ(call.line, n + 2);
        ASSERT_EQ(call.port, 0x340 + n % 8);
        ASSERT_EQ(call.value, n % 256);
        ASSERT_EQ(call.result, n % 5 == 0 ? -1 : 0);
    }
}

}  // namespace

namespace {

using namespace inspect_test;

// Nothing after the first bad line is read: the calls that follow it would be decoded as if
// the line had not been there.
TEST(TraceReading, NothingIsReadAfterABadLine) {
    std::string trace = "InitMorvix -> 0\nbad\n";
    for (int n = 0; n < 1000; ++n) trace += write_line(0x340, 0) + "\n";
    std::istringstream in(trace);
    StreamBytes bytes(in);
    TraceReader reader(bytes);
    // Room for more than the 1001 good calls in the trace, so a count of 1 can only come from the
    // reader stopping, not from a full array.
    TraceCall calls[2048];
    std::size_t n = 0;
    while (std::size_t got = reader.next_calls(calls + n, 2048 - n)) n += got;
    EXPECT_EQ(n, 1u);
    ASSERT_TRUE(reader.error().has_value());
    EXPECT_EQ(reader.error()->line, 2);
    // The error stays: asking again for a single call doesn't step past the bad line to the good
    // ones behind it.
    TraceCall call{};
    EXPECT_FALSE(reader.next(call));
}

}  // namespace

// The decoder's C interface: the same output, messages and status as ddspulse-inspect for every
// form and refusal, a caller that stops taking the output, and a program's diagram drawn
// straight from its check.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ddspulse/decoder.h"
#include "inspect_test_support.h"
#include "utf8_length.h"

namespace {

using namespace inspect_test;

// Returning 0 tells the decoder that the bytes were taken. Output may come in several pieces, so
// each is appended, and the length is used because nothing here relies on a closing NUL.
int append_output(void* context, const char* bytes, std::size_t length) {
    static_cast<std::string*>(context)->append(bytes, length);
    return 0;
}

// Any caller's refusal is a nonzero return; the context is left untouched, so Made::out stays
// empty with this writer.
int refuse_output(void*, const char*, std::size_t) {
    return 1;
}

// One call makes one message, unlike append_output, which joins its pieces. The tests can
// therefore count messages and compare each one whole.
int add_message(void* context, const char* bytes, std::size_t length) {
    static_cast<std::vector<std::string>*>(context)->emplace_back(bytes, length);
    return 0;
}

// All that one call into the C interface gives back. It owns copies of the text, so it outlives
// the option list and program text of the call.
struct Made {
    int status;
    std::string out;
    std::vector<std::string> messages;

    // The messages as ddspulse-inspect prints them on standard error.
    std::string as_printed() const {
        // Messages arrive bare from the interface; the prefix and newline are added here, so "x"
        // becomes "ddspulse-inspect: x" and a newline. With no messages the result is empty, which
        // matches a command line that printed nothing.
        std::string text;
        for (const std::string& m : messages) text += "ddspulse-inspect: " + m + "\n";
        return text;
    }
};

// Options as name, value pairs, ended by NULL for the call.
std::vector<const char*> ended(const std::vector<const char*>& options) {
    // Copied because the caller's list is const and must not gain the NULL. Only the pointers are
    // copied, so the strings must live until the call returns. A list of one name, {"clock-mhz"},
    // becomes {"clock-mhz", NULL}: a name whose value is NULL.
    std::vector<const char*> list = options;
    list.push_back(nullptr);
    return list;
}

Made decode(const char* trace, const char* form, const std::vector<const char*>& options = {},
            ddspulse_decoder_write write = append_output) {
    Made made{0, "", {}};
    // Held in a local so that the array behind list.data() lives through the call.
    std::vector<const char*> list = ended(options);
    // The contexts must match their callbacks' casts: the string goes with the writer, the vector
    // with add_message. A different writer still receives &made.out and may ignore it.
    made.status = ddspulse_decoder_trace(trace, form, list.data(), write, &made.out, add_message,
                                         &made.messages);
    return made;
}

Made draw(const std::string& program, const char* source_name,
          const std::vector<const char*>& options = {}) {
    // Same steps as decode(), but the input is program text in memory rather than a path, and the
    // writer is fixed.
    Made made{0, "", {}};
    std::vector<const char*> list = ended(options);
    // Text and size are passed together, so the program's length does not depend on a NUL inside
    // it. source_name is what the diagram and the messages call the program; it may be NULL.
    made.status = ddspulse_decoder_program_svg(program.data(), program.size(), nullptr, source_name,
                                               list.data(), append_output, &made.out, add_message,
                                               &made.messages);
    return made;
}

// A file of the test's own, removed after it.
class TempFile {
  public:
    // A random number in the name keeps test processes that run at once from sharing a file. The
    // stream is a temporary, closed at the end of its statement, so the file is complete before
    // path() can be used. Binary mode keeps the newlines as given.
    explicit TempFile(const std::string& text)
        : path_(::testing::TempDir() + "ddspulse_decoder_abi_" +
                std::to_string(std::random_device{}()) + ".txt") {
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~TempFile() { std::remove(path_.c_str()); }
    // The pointer is valid only while this object lives, and so is the file it names.
    const char* path() const { return path_.c_str(); }

  private:
    std::string path_;
};

// One request written twice, once for the C interface and once for the command line. options is a
// flat list, name then value; the NULL at its end is added by decode().
struct SameAsCli {
    const char* name;
    const char* trace;
    const char* form;
    std::vector<const char*> options;
    std::vector<std::string> cli;  // ddspulse-inspect's arguments before the trace
};

TEST(DecoderAbiTest, GivesWhatTheCommandLineGivesForEveryForm) {
    // The listing rows pass no --format because the listing is what the command line gives by
    // default. The two hostile rows bring in warnings, so status and messages are compared when
    // they are not simply 0 and empty.
    const SameAsCli cases[] = {
        {"listing", DDSPULSE_GOLDEN_TRACE, "listing", {"clock-mhz", "100"}, {"--clock-mhz", "100"}},
        {"listing without a clock", DDSPULSE_GOLDEN_TRACE, "listing", {}, {}},
        {"listing at a clock that looks like Hz",
         DDSPULSE_GOLDEN_TRACE,
         "listing",
         {"clock-mhz", "2000"},
         {"--clock-mhz", "2000"}},
        {"json at another port base",
         DDSPULSE_GOLDEN_TRACE,
         "json",
         {"clock-mhz", "100", "port-base", "0x300"},
         {"--clock-mhz", "100", "--port-base", "0x300", "--format", "json"}},
        {"program",
         DDSPULSE_GOLDEN_TRACE,
         "program",
         {"clock-mhz", "100"},
         {"--clock-mhz", "100", "--format", "program"}},
        {"listing with warnings",
         DDSPULSE_HOSTILE_TRACE,
         "listing",
         {"clock-mhz", "100"},
         {"--clock-mhz", "100"}},
        {"program with warnings",
         DDSPULSE_HOSTILE_TRACE,
         "program",
         {"clock-mhz", "100"},
         {"--clock-mhz", "100", "--format", "program"}},
    };
    for (const SameAsCli& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied because the cases are const; the trace path goes last, after the options.
        std::vector<std::string> args = c.cli;
        args.push_back(c.trace);
        CliRun cli = run_cli(args);
        Made made = decode(c.trace, c.form, c.options);
        EXPECT_EQ(made.status, cli.status);
        EXPECT_EQ(made.out, cli.out);
        // Compares the wording, order and number of messages at once, since as_printed() rebuilds
        // the whole of standard error.
        EXPECT_EQ(made.as_printed(), cli.err);
    }
}

TEST(DecoderAbiTest, DrawsTheDiagramTheCommandLineDraws) {
    // The second row takes options the first does not, and gives no clock, so the diagram is also
    // compared without one.
    const SameAsCli cases[] = {
        {"whole", DDSPULSE_GOLDEN_TRACE, "svg", {"clock-mhz", "100"}, {"--clock-mhz", "100"}},
        {"a range on a linear axis",
         DDSPULSE_HOSTILE_TRACE,
         "svg",
         {"from", "1", "to", "2", "axis", "linear"},
         {"--from", "1", "--to", "2", "--axis", "linear"}},
    };
    for (const SameAsCli& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.cli;
        // "--svg -" sends the diagram to standard output, where run_cli can capture it.
        args.insert(args.end(), {"--svg", "-", c.trace});
        CliRun cli = run_cli(args);
        Made made = decode(c.trace, c.form, c.options);
        EXPECT_EQ(made.status, cli.status);
        EXPECT_EQ(made.out, cli.out);
        // The interface is expected to stay silent here even for the hostile trace, whose listing
        // carries warnings. Standard error of the command line is not compared in this test.
        EXPECT_TRUE(made.messages.empty());
    }
}

TEST(DecoderAbiTest, RefusesWithTheCommandLinesMessage) {
    TempFile bad_line("kx_outp 0x0346 0x10 -> 0\nnot a driver call\n");
    // The port base 0x10000 is 65536, one past the last 16-bit port 0xffff. The json and svg rows
    // give the command line neither --format nor --svg, so the message has to read the same
    // although the two sides ask for different forms.
    const SameAsCli cases[] = {
        {"a clock that is not a number",
         DDSPULSE_GOLDEN_TRACE,
         "json",
         {"clock-mhz", "fast"},
         {"--clock-mhz", "fast"}},
        {"a port base past the last",
         DDSPULSE_GOLDEN_TRACE,
         "json",
         {"port-base", "0x10000"},
         {"--port-base", "0x10000"}},
        {"a range that ends before it begins",
         DDSPULSE_GOLDEN_TRACE,
         "svg",
         {"from", "5", "to", "2"},
         {"--from", "5", "--to", "2"}},
        {"an axis of another name",
         DDSPULSE_GOLDEN_TRACE,
         "svg",
         {"axis", "log"},
         {"--axis", "log"}},
        {"a program without a clock",
         DDSPULSE_GOLDEN_TRACE,
         "program",
         {},
         {"--format", "program"}},
        {"no such trace", "/nonexistent/trace.txt", "json", {}, {}},
        {"a trace that is a folder", "/", "json", {}, {}},
        {"a line not in the trace format", bad_line.path(), "json", {}, {}},
    };
    for (const SameAsCli& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.cli;
        args.push_back(c.trace);
        CliRun cli = run_cli(args);
        // Checked first, so that the comparison below is between two refusals and not two
        // successes. An ASSERT leaves the whole test, so later cases do not run after a failure
        // here.
        ASSERT_EQ(cli.status, DDSPULSE_DECODER_REFUSED) << cli.err;
        Made made = decode(c.trace, c.form, c.options);
        EXPECT_EQ(made.status, DDSPULSE_DECODER_REFUSED);
        // A refused call must not have handed over part of its output.
        EXPECT_EQ(made.out, "");
        EXPECT_EQ(made.as_printed(), cli.err);
    }
}

TEST(DecoderAbiTest, RefusesWhatTheCommandLineCannotBeGiven) {
    // These requests have no command line run to compare with, so each case holds its expected
    // message in full.
    struct Case {
        const char* name;
        const char* trace;
        const char* form;
        std::vector<const char*> options;
        const char* message;
    };
    // A NULL form is reported as the empty name "". The last row gives a name alone; ended() puts
    // the NULL where its value would be.
    const Case cases[] = {
        {"no trace", nullptr, "json", {}, "no trace was given (NULL)"},
        {"a form of another name",
         DDSPULSE_GOLDEN_TRACE,
         "xml",
         {},
         "\"xml\" is not a form: give listing, json, program, vcd, vcd-bits or svg"},
        {"no form",
         DDSPULSE_GOLDEN_TRACE,
         nullptr,
         {},
         "\"\" is not a form: give listing, json, program, vcd, vcd-bits or svg"},
        {"an option of another name",
         DDSPULSE_GOLDEN_TRACE,
         "json",
         {"clock", "100"},
         "\"clock\" is not an option here: give clock-mhz, port-base, from, to, axis"},
        {"an option without its value",
         DDSPULSE_GOLDEN_TRACE,
         "json",
         {"clock-mhz"},
         "option \"clock-mhz\" has no value (NULL)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Made made = decode(c.trace, c.form, c.options);
        EXPECT_EQ(made.status, DDSPULSE_DECODER_REFUSED);
        EXPECT_EQ(made.out, "");
        // Comparing whole vectors also proves that there is exactly one message.
        EXPECT_EQ(made.messages, std::vector<std::string>{c.message});
    }
}

TEST(DecoderAbiTest, ACallerThatStopsTakingTheOutputRefusesTheCall) {
    // The golden trace decodes without warnings, so the refused write is the only thing left to
    // report.
    Made made = decode(DDSPULSE_GOLDEN_TRACE, "listing", {}, refuse_output);
    EXPECT_EQ(made.status, DDSPULSE_DECODER_REFUSED);
    EXPECT_EQ(made.messages, std::vector<std::string>{
                                 "the output was not taken: the caller's write function refused "
                                 "it"});
}

TEST(DecoderAbiTest, AProgramWithoutNamesDrawsTheDiagramOfTheTraceItsLoadWrites) {
    // The program file of the golden trace loads its words again; drawn under the trace's name,
    // it is the trace's diagram to the byte.
    Made program = decode(DDSPULSE_GOLDEN_TRACE, "program", {"clock-mhz", "100"});
    // The program text is the input of every drawing below, so nothing after this makes sense if
    // it failed.
    ASSERT_EQ(program.status, DDSPULSE_DECODER_DECODED);
    // The first element spells out its type because the type of the list is deduced from it; the
    // second, a bare braced list, is then converted.
    for (const std::vector<const char*>& options :
         {std::vector<const char*>{}, {"from", "1", "axis", "per-instruction"}}) {
        // Only the trace needs the clock as an option. A program states its own, and draw() would
        // be refused with clock-mhz.
        std::vector<const char*> with_clock = options;
        with_clock.insert(with_clock.end(), {"clock-mhz", "100"});
        Made trace = decode(DDSPULSE_GOLDEN_TRACE, "svg", with_clock);
        // The trace's path is given as the source name because the diagram shows that name; any
        // other would make the two outputs differ.
        Made drawn = draw(program.out, DDSPULSE_GOLDEN_TRACE, options);
        EXPECT_EQ(drawn.status, DDSPULSE_DECODER_DECODED);
        EXPECT_EQ(drawn.out, trace.out);
        EXPECT_TRUE(drawn.messages.empty());
    }
}

TEST(DecoderAbiTest, AProgramsDiagramShowsItsNamesBesideTheNumbers) {
    // Instruction 0 uses a name wherever one is allowed, and instruction 1 uses only numbers. The
    // names resolve to numbers: "carrier" to register 0, "trigger" to flag 3, "branch" to opcode
    // 6, and the operand "start" to instruction 0, which bears that label.
    const std::string program = R"(format = "ddspulse-program"
version = 1
frequency_registers = [{ mhz = 6.25, name = "carrier" }, 12.5]
phase_bank_a = [{ degrees = 90.0, name = "quadrature" }]
phase_bank_b = [0.0]
flag_names = { trigger = 3 }
opcode_names = { branch = 6 }
[board]
clock_mhz = 100.0
[[instructions]]
label = "start"
frequency_register = "carrier"
phase_a_register = "quadrature"
phase_b_register = 0
channel_a = true
channel_b = false
flags = ["trigger"]
opcode = "branch"
operand = "start"
length_ns = 100000
[[instructions]]
frequency_register = 1
phase_a_register = 0
phase_b_register = 0
channel_a = false
channel_b = false
opcode = 0
length_ns = 100000
)";
    Made made = draw(program, "pulses.toml");
    ASSERT_EQ(made.status, DDSPULSE_DECODER_DECODED) << made.as_printed();
    // The pieces that begin with ">" and end with a closing tag pin a whole text element; the
    // others may stand anywhere in the output.
    for (const char* shown : {
             "Instruction memory of pulses.toml: 2 instructions",
             "<title>instruction 0 (start), opcode 6 (branch), operand 0:",
             "frequency register 0 (carrier): 6.25 MHz",
             "phase A register 0 (quadrature): 90 degrees",
             ">flag 3 (trigger)</text>",
             ">#0 start  opcode 6 branch</text>",
         }) {
        EXPECT_NE(made.out.find(shown), std::string::npos) << shown;
    }
    // What the program leaves unnamed keeps its number alone.
    for (const char* shown : {"<title>instruction 1, opcode 0, operand 0:",
                              "frequency register 1: 12.5 MHz", ">#1  opcode 0</text>"}) {
        // A missing label or opcode name leaves no empty brackets and no placeholder: "#1" is
        // followed directly by the two spaces before "opcode 0".
        EXPECT_NE(made.out.find(shown), std::string::npos) << shown;
    }
}

TEST(DecoderAbiTest, OfSeveralNamesForOneFlagOrOpcodeTheDiagramShowsTheListingsOne) {
    // JSON keeps the file's order, so the first name given is not the one that sorts first.
    const std::string program = R"({"format": "ddspulse-program", "version": 1,
 "board": {"clock_mhz": 100.0},
 "flag_names": {"zeta": 3, "alpha": 3}, "opcode_names": {"stop": 1, "end": 1},
 "instructions": [{"frequency_register": 0, "phase_a_register": 0, "phase_b_register": 0,
                   "channel_a": false, "channel_b": false, "flags": ["zeta"], "opcode": "stop",
                   "length_ns": 1000}]})";
    Made made = draw(program, "named.json");
    ASSERT_EQ(made.status, DDSPULSE_DECODER_DECODED) << made.as_printed();
    EXPECT_NE(made.out.find(">flag 3 (alpha)</text>"), std::string::npos);
    EXPECT_NE(made.out.find("opcode 1 (end)"), std::string::npos);
    // The whole SVG is searched, so the name not chosen may not appear in a title either. The
    // search for "stop" would also match a gradient's stop element, if the drawing ever gained
    // one.
    EXPECT_EQ(made.out.find("zeta"), std::string::npos);
    EXPECT_EQ(made.out.find("stop"), std::string::npos);
}

// An SVG file may hold no control character but tab, newline and return, and only UTF-8.
bool well_formed_text(const std::string& svg) {
    for (std::size_t at = 0; at < svg.size();) {
        // Made unsigned because char may be signed: a byte such as 0xe9 would then be negative and
        // pass for a control character below 0x20.
        auto byte = static_cast<unsigned char>(svg[at]);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') return false;
        // A length of 0 means that no valid sequence starts here. Any other moves the loop on by a
        // whole character, so it ends and continuation bytes are never read as starts.
        std::size_t length = ddspulse::inspect::utf8_length(std::string_view(svg).substr(at));
        if (length == 0) return false;
        at += length;
    }
    return true;
}

TEST(DecoderAbiTest, NamesOfAnyCharactersLeaveAWellFormedDiagram) {
    // The doubled backslashes leave the escapes to the TOML parser: the file is plain text, and
    // the control characters exist only in the parsed names. The name with a NUL also shows
    // whether text is cut at a C string's end.
    const std::string program =
        "format = \"ddspulse-program\"\nversion = 1\n"
        "frequency_registers = [{ mhz = 1.0, name = \"bell\\u0007<&>\" }]\n"
        "flag_names = { \"nul\\u0000\" = 1 }\n"
        "[board]\nclock_mhz = 100.0\n"
        "[[instructions]]\nlabel = \"esc\\u001b\"\nfrequency_register = 0\n"
        "phase_a_register = 0\nphase_b_register = 0\nchannel_a = true\n"
        "channel_b = false\nflags = [\"nul\\u0000\"]\nopcode = 0\n"
        "length_ns = 1000\n";
    // A lone 0xe9 opens a three-byte UTF-8 sequence, but "." cannot continue it, so the source
    // name is not valid UTF-8.
    Made made = draw(program, "latin1-\xe9.toml");
    ASSERT_EQ(made.status, DDSPULSE_DECODER_DECODED) << made.as_printed();
    EXPECT_TRUE(well_formed_text(made.out));
    // EF BF BD is U+FFFD, the replacement character, in UTF-8. Each bad character becomes one of
    // these, the text around it is kept, and the markup characters are escaped.
    for (const char* shown : {"bell\xEF\xBF\xBD&lt;&amp;&gt;", "nul\xEF\xBF\xBD", "esc\xEF\xBF\xBD",
                              "latin1-\xEF\xBF\xBD.toml"}) {
        EXPECT_NE(made.out.find(shown), std::string::npos) << shown;
    }
}

TEST(DecoderAbiTest, AProgramWithErrorsIsRefusedWithItsProblems) {
    // The clock stands on the fourth line, after format, version and the board heading, which
    // gives the ":4:" expected in the message.
    const std::string program =
        "format = \"ddspulse-program\"\nversion = 1\n[board]\nclock_mhz = -5\n";
    Made made = draw(program, "broken.toml");
    EXPECT_EQ(made.status, DDSPULSE_DECODER_REFUSED);
    EXPECT_EQ(made.out, "");
    // Must stop the test here when the list is empty, since front() needs an element.
    ASSERT_FALSE(made.messages.empty());
    // rfind with position 0 can match only at the start, so this asks whether the message begins
    // with the text. The reason that follows is left open.
    EXPECT_EQ(made.messages.front().rfind("broken.toml:4: board.clock_mhz: -5:", 0), 0u)
        << made.messages.front();
}

TEST(DecoderAbiTest, AProgramsDiagramTakesOnlyTheDiagramsOptions) {
    // The program text has neither board nor instructions, yet the option is the only thing
    // reported, so the options are judged before the program's own problems are.
    Made made = draw("format = \"ddspulse-program\"\nversion = 1\n", nullptr, {"clock-mhz", "100"});
    EXPECT_EQ(made.status, DDSPULSE_DECODER_REFUSED);
    EXPECT_EQ(made.messages,
              std::vector<std::string>{"\"clock-mhz\" is not an option here: give from, to, axis"});
}

}  // namespace

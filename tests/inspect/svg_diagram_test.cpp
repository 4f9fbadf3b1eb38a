// The timing diagram: well-formed XML as xmllint reads it, lanes and labels, box widths.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <regex>
#include <sstream>

#include "board_fixture.h"
#include "diagram_layout.h"
#include "inspect_test_support.h"
#include "instruction_args.h"
#include "svg_diagram.h"

namespace {

using namespace inspect_test;

// Runs xmllint on a file: its output, with its messages, and its status.
CommandRun xmllint(const std::string& arguments, const std::string& file) {
    // Messages are joined to the output so that a failed check can show them. The file name is in
    // single quotes, so it must not contain one.
    return run_command(std::string("'") + DDSPULSE_XMLLINT + "' " + arguments + " '" + file +
                       "' 2>&1");
}

// Tests write a diagram to one file in a folder of their own and then question it through xmllint,
// so what they check is the document as an XML reader sees it. Each write replaces the previous
// diagram.
class SvgDiagramTest : public BoardTest {
  protected:
    void SetUp() override {
        // The skip leaves SetUp at once, so no folder is made. TearDown still runs then, and
        // resetting the empty pointer does nothing.
        if (std::string(DDSPULSE_XMLLINT).empty()) GTEST_SKIP() << "xmllint is not installed";
        BoardTest::SetUp();
        scratch_ = std::make_unique<ddspulse_tests::TempFolder>("ddspulse-inspect-svg");
        file = (scratch_->path() / "diagram.svg").string();
    }
    void TearDown() override {
        scratch_.reset();
        BoardTest::TearDown();
    }

    void write(const BoardContents& contents, std::optional<double> clock_mhz = 100.0,
               const DiagramSettings& diagram = {}) {
        std::ofstream out(file, std::ios::binary);
        // The stream is closed when the method returns, so the whole file is there before xmllint
        // opens it. Without a clock the writer gets no value and draws in cycles.
        write_svg_diagram(out, contents, {"test trace", clock_mhz}, diagram);
    }

    // Instructions of the given lengths at 100 MHz, flags 1 on the first of each three.
    BoardContents program(const std::vector<double>& lengths_ns) {
        board_set_clock_mhz(100.0);
        board_begin_load(TARGET_INSTRUCTIONS);
        for (std::size_t n = 0; n < lengths_ns.size(); ++n) {
            board_load_instruction_flags_only(n % 3 == 0 ? 1 : 0, 0, 0, lengths_ns[n]);
        }
        return decode_recorded();
    }

    // The text or attribute value at the path, without the line end xmllint adds.
    std::string attribute(const std::string& path) {
        // XPath's string() of a path that matches nothing is the empty string. Tests use this to
        // show that an element is absent, as with the range note of a complete drawing.
        std::string value = xpath("string(" + path + ")");
        if (!value.empty() && value.back() == '\n') value.pop_back();
        return value;
    }

    void expect_well_formed() {
        CommandRun run = xmllint("--noout", file);
        EXPECT_EQ(run.status, 0) << run.out;
    }

    std::string xpath(const std::string& expression) {
        // The expression stands in double quotes for the shell, so it may hold single quotes but
        // no double quotes, dollar signs or backquotes.
        return xmllint("--xpath \"" + expression + "\"", file).out;
    }

    // How many elements named `element` have the class and, if given, the text.
    int count(const std::string& element, const std::string& css_class,
              const std::string& text = "") {
        // The elements are in the SVG namespace, where a plain name in the path would match
        // nothing; local-name() gets round registering a prefix. The class must be the whole
        // attribute, and so must the text be the element's whole text: \"#9\" does not count
        // \"#99\".
        std::string path = "//*[local-name()='" + element + "'][@class='" + css_class + "']";
        if (!text.empty()) path += "[.='" + text + "']";
        // If xmllint prints a message in place of a number, stoi throws and the test fails instead
        // of counting zero.
        return std::stoi(xpath("count(" + path + ")"));
    }

    std::string box_width(int n) {
        // The parentheses make the index run over the whole document and not within each parent.
        // XPath counts from 1, so box 1 is the first instruction drawn.
        return xpath("string((//*[local-name()='rect'][@class='instruction'])[" +
                     std::to_string(n) + "]/@width)");
    }

    std::unique_ptr<ddspulse_tests::TempFolder> scratch_;
    std::string file;
};

TEST_F(SvgDiagramTest, DemonstrationHasLanesLabelsAndThreeEqualBoxes) {
    write(decode(read_file(DDSPULSE_GOLDEN_TRACE)));
    expect_well_formed();
    EXPECT_EQ(count("rect", "instruction"), 3);
    // The widths are compared as the text in the file, so equal lengths must give the very same
    // digits.
    EXPECT_EQ(box_width(1), box_width(2));
    EXPECT_EQ(box_width(2), box_width(3));
    EXPECT_GT(std::stod(box_width(1)), 300.0);  // a third of the drawing each
    for (const char* lane : {"channel A", "channel B", "flag 0", "flag 4", "flag 8"}) {
        EXPECT_EQ(count("text", "lane-label", lane), 1) << lane;
    }
    // Two channels, nine flags, the frequency and two phases make 14. Flag 9 is not set by any
    // instruction here and must have no lane, which is checked below.
    EXPECT_EQ(count("text", "lane-label"), 14);  // flags 511: bits 0 to 8; frequency, phases
    // Every instruction uses frequency register 0, phase A register 1 and phase B register 0.
    EXPECT_EQ(count("text", "value", "6.25 MHz"), 3);
    EXPECT_EQ(count("text", "value", "90\u00b0"), 3);
    EXPECT_EQ(count("text", "value", "0\u00b0"), 3);
    EXPECT_EQ(count("text", "lane-label", "flag 9"), 0);
    for (const char* label : {"#0  opcode 0", "#1  opcode 8", "#2  opcode 6"}) {
        EXPECT_EQ(count("text", "instruction-label", label), 1) << label;
    }
    EXPECT_EQ(count("text", "axis-mode", "Time axis: linear, in ns"), 1);
    EXPECT_EQ(count("text", "tick-label", "0"), 1);
    // The last tick is at the end of the program: three instructions of 1e9 ns.
    EXPECT_EQ(count("text", "tick-label", "3000000000"), 1);
}

TEST_F(SvgDiagramTest, ChannelLanesAreHighWhileEnabled) {
    write(decode(read_file(DDSPULSE_GOLDEN_TRACE)));
    // Channels on, off, on: two high stretches per channel lane; flag lanes high only in #0.
    EXPECT_EQ(std::stoi(xpath("count(//*[local-name()='rect'][@class='high'])")), 2 + 2 + 9);
}

TEST_F(SvgDiagramTest, ThousandInstructionsOfMixedLengthsUseAPerInstructionAxis) {
    board_set_clock_mhz(100.0);
    board_begin_load(TARGET_INSTRUCTIONS);
    // The longest is 10000 times the shortest. To scale, the short boxes could not hold a label,
    // so the axis is expected to change by itself.
    const double lengths_ns[] = {100.0, 250.0, 1000.0, 50000.0, 1e6};
    for (int n = 0; n < 1000; ++n) {
        ASSERT_EQ(
            board_load_instruction_flags_only(n % 3 == 0 ? 1 : 0x200, n % 9, 2, lengths_ns[n % 5]),
            n);
    }
    write(decode_recorded());
    expect_well_formed();
    EXPECT_EQ(count("rect", "instruction"), 1000);
    // No box may be narrower than 32, which is what leaves room for the number of the instruction.
    EXPECT_EQ(std::stoi(xpath("count(//*[local-name()='rect'][@class='instruction'][@width < "
                              "32])")),
              0);
    // In boxes this narrow the label is the number alone; the whole text is compared, so an opcode
    // after it would not count.
    EXPECT_EQ(count("text", "instruction-label", "#999"), 1);
    EXPECT_NE(xpath("string(//*[@class='axis-mode'])")
                  .find("per instruction, in ns: every "
                        "instruction is drawn at the same "
                        "width, not to scale"),
              std::string::npos);
    // Only bits 0 and 9 are ever set, by the flags 1 and 0x200. A drawing of many rows has to
    // repeat both lane labels in each row, or a reader far down could not tell the lanes apart.
    EXPECT_EQ(count("text", "lane-label", "flag 0") + count("text", "lane-label", "flag 9"),
              2 * static_cast<int>(std::stoi(xpath("count(//*[local-name()='g'][@class='row'])"))));
}

// The number of instructions is the same as in the test above, but the lengths differ only by a
// factor of 2, so it is the spread of the lengths that decides the axis here.
TEST_F(SvgDiagramTest, LengthsOfOneOrderStayOnALinearAxis) {
    board_set_clock_mhz(100.0);
    board_begin_load(TARGET_INSTRUCTIONS);
    for (int n = 0; n < 1000; ++n)
        board_load_instruction_flags_only(0, 0, 0, n % 2 ? 200.0 : 100.0);
    write(decode_recorded());
    expect_well_formed();
    EXPECT_EQ(count("rect", "instruction"), 1000);
    EXPECT_EQ(count("text", "axis-mode", "Time axis: linear, in ns"), 1);
    // The second box is the 200 ns instruction, the first the 100 ns one. The margin allows for
    // widths being rounded when they are written.
    EXPECT_NEAR(std::stod(box_width(2)), 2 * std::stod(box_width(1)), 0.011);
}

TEST_F(SvgDiagramTest, WithoutAClockTheAxisIsInCycles) {
    write(decode(read_file(DDSPULSE_GOLDEN_TRACE)), std::nullopt);
    expect_well_formed();
    EXPECT_EQ(count("text", "axis-mode", "Time axis: linear, in cycles (no --clock-mhz given)"), 1);
    // The 3e9 ns of the demonstration at 100 MHz are 3e8 cycles.
    EXPECT_EQ(count("text", "tick-label", "300000000"), 1);
}

TEST_F(SvgDiagramTest, ARangeOfInstructionsIsDrawnAndTheHeaderSaysWhatWasLeftOut) {
    // Three times the default number drawn, so the default leaves instructions out and the whole
    // program has to be asked for.
    BoardContents contents = program(std::vector<double>(3000, 100.0));
    struct Case {
        const char* name;
        // First instruction, last instruction and axis. The last is included, so 2000 to 2009
        // draws ten boxes; without it the range goes on to the default number or the end of the
        // program, as from 2500, where only 500 remain.
        DiagramSettings range;
        int boxes;
        const char* first_label;
        const char* note;  // empty: every instruction is drawn
    };
    const Case cases[] = {
        {"the default",
         {},
         static_cast<int>(kDefaultDrawnInstructions),
         "#0",
         "Drawn: instructions 0 to 999 of 3000 (0 to 2999); --from and --to choose the "
         "instructions drawn"},
        {"--from alone",
         {2500, std::nullopt, DiagramAxis::Auto},
         500,
         "#2500",
         "Drawn: instructions 2500 to 2999 of 3000 (0 to 2999); --from and --to choose the "
         "instructions drawn"},
        {"--from and --to",
         {2000, 2009, DiagramAxis::Auto},
         10,
         "#2000",
         "Drawn: instructions 2000 to 2009 of 3000 (0 to 2999); --from and --to choose the "
         "instructions drawn"},
        {"the whole program", {0, 2999, DiagramAxis::Auto}, 3000, "#0", ""},
        {"past the end",
         {3000, std::nullopt, DiagramAxis::Auto},
         0,
         "",
         "Drawn: none of the 3000 instructions lies in the range asked for (--from, --to)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(contents, 100.0, c.range);
        expect_well_formed();
        EXPECT_EQ(count("rect", "instruction"), c.boxes);
        if (c.boxes > 0) {
            // rfind with position 0 can match only at the start, so this tests a prefix and lets
            // an opcode follow the number. A drawing without boxes has no label to test.
            EXPECT_EQ(attribute("(//*[@class='instruction-label'])[1]").rfind(c.first_label, 0),
                      0u);
        }
        EXPECT_EQ(attribute("//*[@class='range']"), c.note);
    }
    // The times on the axis are the program's own: instruction 2000 starts at 200000 ns.
    write(contents, 100.0, {2000, 2009, DiagramAxis::Auto});
    // 2000 instructions of 100 ns come before the range, and leaving them out of the picture must
    // not set the axis back to 0.
    EXPECT_EQ(count("text", "tick-label", "200000"), 1);
}

TEST_F(SvgDiagramTest, TheDefaultDiagramIsBoundedForAnyProgram) {
    write(program(std::vector<double>(20000, 100.0)));
    // Opened at its end, so the read position is the size of the file. The limits are 4 MiB and a
    // height of 30000 for a program twenty times the default range.
    std::ifstream svg(file, std::ios::binary | std::ios::ate);
    EXPECT_LT(static_cast<long long>(svg.tellg()), 4LL << 20);
    EXPECT_LT(std::stod(attribute("/*/@height")), 30000.0);
}

// One 50 ns instruction among 5 us ones: per instruction unless a linear axis is asked for.
TEST_F(SvgDiagramTest, TheAxisCanBeChosen) {
    std::vector<double> lengths(60, 5000.0);
    // The instruction at index 7 is box 8 for XPath, the one the ratio below compares with box 1.
    lengths[7] = 50.0;
    BoardContents contents = program(lengths);
    struct Case {
        DiagramAxis axis;
        const char* says;
    };
    const Case cases[] = {
        {DiagramAxis::Auto,
         "Time axis: per instruction, in ns: every instruction is drawn at the same width, not "
         "to scale, because their lengths differ too much (--axis linear draws them to scale)"},
        {DiagramAxis::Linear, "Time axis: linear, in ns"},
        {DiagramAxis::PerInstruction,
         "Time axis: per instruction, in ns: every instruction is drawn at the same width, not "
         "to scale (--axis per-instruction)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        write(contents, 100.0, {0, std::nullopt, c.axis});
        expect_well_formed();
        EXPECT_EQ(attribute("//*[@class='axis-mode']"), c.says);
        EXPECT_EQ(count("rect", "instruction"), 60);
        double ratio = std::stod(box_width(1)) / std::stod(box_width(8));
        // To scale, the 5000 ns box is 100 times as wide as the 50 ns box; at one width for all
        // the ratio is 1. The margin takes up the rounding of the written widths.
        EXPECT_NEAR(ratio, c.axis == DiagramAxis::Linear ? 5000.0 / 50.0 : 1.0, 0.5);
    }
}

// A value is shown when the register was loaded and, for a frequency, when the clock is known;
// otherwise the lane shows the register's name. Phase bank B is never loaded here, so both
// instructions show names there, b0 and b2, while phase A register 0 gives 45 degrees twice.
TEST_F(SvgDiagramTest, FrequencyAndPhasesAreTheRegistersValuesOrTheirNames) {
    board_set_clock_mhz(100.0);
    board_begin_load(TARGET_FREQUENCY);
    board_load_frequency(12.5);
    board_begin_load(TARGET_PHASE_A);
    board_load_phase(45.0);
    board_begin_load(TARGET_INSTRUCTIONS);
    ASSERT_EQ(load_instruction({0, 0, 1, 0, 1, 0, 0, 0, 1e6}), 0);  // registers that were loaded
    ASSERT_EQ(load_instruction({3, 0, 1, 2, 1, 0, 0, 0, 1e6}), 1);  // f3 and b2 were not loaded
    BoardContents contents = decode_recorded();
    write(contents);
    expect_well_formed();
    EXPECT_EQ(count("text", "value", "12.5 MHz"), 1);
    EXPECT_EQ(count("text", "value", "45\u00b0"), 2);
    EXPECT_EQ(count("text", "value", "f3"), 1);
    EXPECT_EQ(count("text", "value", "b0"), 1);
    EXPECT_EQ(count("text", "value", "b2"), 1);
    // The second title belongs to the second instruction. It says in words why the lane shows only
    // a name.
    EXPECT_NE(attribute("(//*[local-name()='title'])[2]").find("frequency register 3 (not loaded)"),
              std::string::npos);
    // Without a clock the loaded frequency cannot be given in MHz. The lane falls back to f0 and
    // the title gives the fraction of the clock, 12.5 / 100 = 0.125.
    write(contents, std::nullopt);
    EXPECT_EQ(count("text", "value", "f0"), 1);
    EXPECT_NE(attribute("(//*[local-name()='title'])[1]")
                  .find("frequency register 0: 0.125 of the clock"),
              std::string::npos);
}

TEST_F(SvgDiagramTest, NoInstructionsSaySo) {
    // An empty trace decodes to a board without instructions, and the picture must still be a
    // valid document with a line of text in it.
    write(decode(""));
    expect_well_formed();
    EXPECT_EQ(count("rect", "instruction"), 0);
    EXPECT_NE(xpath("string(//*[local-name()='text'][last()])").find("No instructions"),
              std::string::npos);
}

}  // namespace

namespace {

// Starts with a, so an odd n has one more a than b.
std::vector<double> alternating(double a, double b, int n) {
    std::vector<double> d;
    for (int k = 0; k < n; ++k) d.push_back(k % 2 ? b : a);
    return d;
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The smallest positive double, below the normal range: a scale worked out by dividing by it
// overflows to infinity.
constexpr double kTiniest = std::numeric_limits<double>::denorm_min();
constexpr double kLargest = std::numeric_limits<double>::max();

// Linear only while the labels fit and the picture stays compact, and with lengths that give
// no finite time scale; every box finite, at least the narrowest width, inside the drawing.
TEST(DiagramLayout, LinearWhenItFitsAndEveryBoxFiniteAndInsideTheDrawing) {
    struct Case {
        const char* name;
        std::vector<double> durations;
        bool linear;
    };
    // Neither the ratio nor the count decides alone: a factor of 10 is linear over 10 instructions
    // and not over 1000. Lengths at the ends of the double range test the arithmetic, since two of
    // the largest add up to infinity, while one of them alone, or two near 1e-300, still give a
    // usable scale.
    const Case cases[] = {
        {"the demonstration", {1e9, 1e9, 1e9}, true},
        {"lengths within a factor of 1.5", alternating(100, 150, 1000), true},
        {"a factor of 10 over 1000 instructions", alternating(100, 1000, 1000), false},
        {"a factor of 10 over 10 instructions", alternating(100, 1000, 10), true},
        {"three orders of magnitude", {1, 1000}, false},
        {"an infinite length", {kInfinity, 1}, false},
        {"only infinite lengths", {kInfinity, kInfinity}, false},
        {"a length that is not a number", {kNaN, 1}, false},
        {"a zero length", {0, 1}, false},
        {"a negative length", {-1, -1}, false},
        {"lengths whose sum overflows", {kLargest, kLargest}, false},
        {"the tiniest lengths", {kTiniest, kTiniest}, false},
        {"the largest length alone", {kLargest}, true},
        {"lengths of 1e-300 ns", {1e-300, 2e-300}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiagramLayout layout = layout_diagram(c.durations);
        EXPECT_EQ(layout.linear, c.linear);
        if (layout.linear) {
            EXPECT_TRUE(std::isfinite(layout.px_per_unit) && layout.px_per_unit > 0)
                << layout.px_per_unit;
        }
        std::size_t boxes = 0;
        for (const DiagramRow& row : layout.rows) {
            for (const DiagramBox& box : row.boxes) {
                // Checked apart from the limits below, because an infinite width would pass the
                // two lower bounds.
                EXPECT_TRUE(std::isfinite(box.x) && std::isfinite(box.width)) << box.x;
                EXPECT_GT(box.width, 0.0);
                EXPECT_GE(box.width, kNarrowestBox - 1e-9);
                EXPECT_LE(box.x + box.width, kDiagramWidth + 1e-6);
                ++boxes;
            }
        }
        // Lengths that are infinite, negative or not a number still get their box; none may be
        // dropped to make the layout work.
        EXPECT_EQ(boxes, c.durations.size());
    }
}

// A linear axis that is asked for draws every box to scale, in no more rows than the
// per-instruction axis would take, and falls back only where the lengths give no time scale.
TEST(DiagramLayout, ALinearAxisAskedForIsToScaleAndShort) {
    struct Case {
        const char* name;
        std::vector<double> durations;
        bool linear;
    };
    std::vector<double> one_short(1000, 5000.0);
    // A factor of 125 among 1000 instructions, which the automatic choice is not asked about here:
    // the axis is given.
    one_short[7] = 40.0;
    const Case cases[] = {
        {"one short among long ones", one_short, true},
        {"nine orders of magnitude", alternating(1, 1e9, 100), true},
        {"a zero length", {0, 1}, false},
        {"an infinite length", {kInfinity, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiagramLayout linear = layout_diagram(c.durations, DiagramAxis::Linear);
        DiagramLayout per_instruction = layout_diagram(c.durations, DiagramAxis::PerInstruction);
        EXPECT_EQ(linear.linear, c.linear);
        EXPECT_FALSE(per_instruction.linear);
        // After the fall back there is no scale to compare the widths with.
        if (!c.linear) continue;
        // The limit in figures is twice the rows of the other axis, and at least eight, so a short
        // program that fits one row at equal widths still has room.
        EXPECT_LE(linear.rows.size(), 2 * std::max<std::size_t>(4, per_instruction.rows.size()));
        for (const DiagramRow& row : linear.rows) {
            for (const DiagramBox& box : row.boxes) {
                // The narrowest width does not apply on an axis that was asked for: a box is
                // exactly its length times the scale, however thin. The tolerance is relative
                // because the widths span nine orders of magnitude.
                EXPECT_NEAR(box.width, c.durations[box.instruction] * linear.px_per_unit,
                            1e-9 * box.width);
                EXPECT_LE(box.x + box.width, kDiagramWidth * (1 + 1e-9));
            }
        }
    }
}

// Every attribute of the diagram: a coordinate of "inf" or "nan" is a picture no viewer draws.
std::vector<std::string> non_finite_attributes(const std::string& svg) {
    // Matches a name, an equals sign and a quoted value with inf or nan anywhere in it. An
    // ordinary word holding those letters, such as \"info\" in a class, would match too, so such a
    // name in the diagram would fail the test. Static, so the pattern is built once for the many
    // clocks.
    static const std::regex kAttribute("[a-z0-9-]+=\"[^\"]*(inf|nan)[^\"]*\"");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kAttribute);
         it != std::sregex_iterator(); ++it) {
        found.push_back(it->str());
    }
    return found;
}

TEST(SvgDiagramScale, AnyClockGivesFiniteCoordinates) {
    // Decoded once, since the clock matters only to the writer. No fixture and no xmllint are
    // needed, as the text is searched in memory.
    BoardContents contents = decode(read_file(DDSPULSE_GOLDEN_TRACE));
    for (double clock_mhz :
         {1e-300, 1e-3, 1e6, 1e300, kLargest, kTiniest, 0.0, -100.0, kNaN, kInfinity}) {
        SCOPED_TRACE(clock_mhz);
        std::ostringstream svg;
        write_svg_diagram(svg, contents, {"test trace", clock_mhz});
        // Comparing with an empty list and not its size makes a failure print the attributes
        // found.
        EXPECT_EQ(non_finite_attributes(svg.str()), std::vector<std::string>{});
        // The closing tag shows that the writer came to its end and did not pass the first check
        // by writing little or nothing.
        EXPECT_NE(svg.str().find("</svg>"), std::string::npos);
    }
}

}  // namespace

// The program readers at the edges of what a file can hold: nesting up to the stated depth and
// past it (refused with its line, before anything deep is built), NUL bytes and a byte-order
// mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "ddspulse/program/check.h"
#include "ddspulse/program/read.h"
#include "demo_program.h"

namespace {

using namespace std::string_literals;
using ddspulse::program::detect_format;
using ddspulse::program::Format;
using ddspulse::program::kMostNesting;
using ddspulse::program::Problem;
using ddspulse::program::read_program;
using ddspulse::program::ReadResult;

using program_test::kDemoJson;
using program_test::kDemoToml;

// A count of zero or less gives an empty string. The nesting texts rely on this: the first header
// of a chain asks for zero parent parts.
std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int k = 0; k < times; ++k) out += piece;
    return out;
}

// The problem about nesting, or nullptr.
const Problem* nesting_problem(const ReadResult& read) {
    // The problem is known by its wording alone, so a change to the reader's message must be made
    // here too. The pointer returned points into `read`, so the result must be kept in a variable
    // that outlives it; a temporary passed in would leave it dangling.
    for (const Problem& p : read.problems.errors) {
        if (p.why.find("nested more than") != std::string::npos) return &p;
    }
    return nullptr;
}

// Printed when an expectation fails, so that a wrong or missing problem shows beside what the
// reader did report.
std::string all_problems(const ReadResult& read) {
    std::string out;
    for (const Problem& p : read.problems.errors) {
        out += std::to_string(p.line) + ": " + p.where + ": " + p.given + ": " + p.why + "\n";
    }
    return out;
}

// A text whose deepest value lies `depth` levels deep, on line 3.
struct Nesting {
    const char* name;
    Format format;
    // Takes the depth, so that one row makes both the text that must be read and the ones that
    // must be refused.
    std::function<std::string(int depth)> text;
};

const Nesting kNestings[] = {
    {"TOML dotted key", Format::toml,
     [](int d) { return "# deep\n\n" + repeated("a.", d - 1) + "a = 1\n"; }},
    {"TOML table header", Format::toml,
     [](int d) { return "# deep\n\n[" + repeated("a.", d - 1) + "a]\n"; }},
    {"TOML array of tables", Format::toml,
     [](int d) { return "# deep\n\n[[" + repeated("a.", d - 2) + "a]]\n"; }},
    {"TOML header and dotted key", Format::toml,
     [](int d) { return "[t]\nx = 1\n" + repeated("a.", d - 2) + "a = 1\n"; }},
    {"TOML arrays", Format::toml,
     [](int d) { return "# deep\n\nx = " + repeated("[", d - 1) + "1" + repeated("]", d - 1); }},
    {"TOML inline tables", Format::toml,
     [](int d) {
         // Depth 3 gives "x = {a = {a = 1}}": x is the first level and each a one more.
         return "# deep\n\nx = " + repeated("{a = ", d - 1) + "1" + repeated("}", d - 1);
     }},
    {"TOML inline tables with dotted keys in arrays", Format::toml,
     [](int d) {
         // [h] 1, k.k.k 3, then each "[{m = " 2: d is 4 + 2n (odd depths round up).
         int n = (d - 3) / 2;
         // Depth 6 gives n = 1 and "k.k.k = [{m = 1}]": h is level 1, the three k reach 4, the
         // array is 5 and m is 6. An odd depth of 7 gives n = 2 and a text 8 deep, so the row at
         // the limit is right only while the limit is even.
         return "[h]\n\nk.k.k = " + repeated("[{m = ", n) + "1" + repeated("}]", n) + "\n";
     }},
    {"JSON arrays", Format::json,
     [](int d) {
         // Depth 3 gives {"x": [[1]]}: the outer object is the first level and the two arrays are
         // the others.
         return "\n\n{\"x\": " + repeated("[", d - 1) + "1" + repeated("]", d - 1) + "}";
     }},
    {"JSON objects", Format::json,
     [](int d) {
         return "\n\n{\"x\": " + repeated("{\"a\": ", d - 1) + "1" + repeated("}", d - 1) + "}";
     }},
};

// Both sides of the limit are tried, so a reader that is off by one in either direction fails. The
// depth of 50000 is far past it and must end in the same orderly refusal, not in recursion that
// uses up the stack.
TEST(ReaderNestingTest, TheStatedDepthIsReadAndOneMoreIsRefusedWithItsLine) {
    for (const Nesting& n : kNestings) {
        SCOPED_TRACE(n.name);
        ReadResult at_limit = read_program(n.text(kMostNesting), n.format);
        EXPECT_EQ(nesting_problem(at_limit), nullptr) << all_problems(at_limit);
        for (int depth : {kMostNesting + 1, 50000}) {
            SCOPED_TRACE(depth);
            ReadResult deeper = read_program(n.text(depth), n.format);
            const Problem* problem = nesting_problem(deeper);
            // An assertion, not an expectation, because the lines below dereference the pointer.
            ASSERT_NE(problem, nullptr) << all_problems(deeper);
            EXPECT_EQ(problem->line, 3);
            EXPECT_NE(problem->why.find(std::to_string(kMostNesting)), std::string::npos);
            EXPECT_FALSE(deeper.is_program);
        }
    }
}

// Headers [[a]], [[a.a]], [[a.a.a]]: each part names an array of tables, which the parser nests
// two levels deep (the array, then its last table).
TEST(ReaderNestingTest, APartNamingAnArrayOfTablesIsTwoLevels) {
    // `count` headers, the k-th of k parts, each spelled `part`.
    auto chain = [](int count, const std::string& part) {
        std::string out;
        // The k-th header stands on line k and is 2k levels deep. A count of 2 with the part "a"
        // gives "[[a]]" and then "[[a.a]]". The shorter headers must come first, since they are
        // what makes each parent part an array of tables.
        for (int k = 1; k <= count; ++k) out += "[[" + repeated(part + ".", k - 1) + part + "]]\n";
        return out;
    };
    // With two levels a part, this many parts reach the limit exactly, provided the limit is even.
    // Were it odd, the row adding a key to the last table would only reach the limit and not pass
    // it.
    const int half = kMostNesting / 2;
    struct Case {
        const char* name;
        std::string text;
        int line;  // of the nesting problem, 0 for none
    };
    // After half - 1 headers the arrays use two levels less than the limit, so "b.c" below them
    // just fits and "b.c.d" is one too deep, on line half. The quoted rows check that 'a' and "a"
    // are matched as the same kind of part as a bare a. In the last row the final a lies under b,
    // so it is not the array declared at the top: it counts once, and the path stays at the limit.
    const Case kCases[] = {
        {"headers to the limit", chain(half, "a"), 0},
        {"one header more", chain(half + 1, "a"), half + 1},
        {"a key in the last table", chain(half, "a") + "x = 1\n", half + 1},
        {"the parts quoted", chain(half + 1, "'a'"), half + 1},
        {"the parts in double quotes", chain(half + 1, "\"a\""), half + 1},
        {"a table under the arrays to the limit",
         chain(half - 1, "a") + "[" + repeated("a.", half - 1) + "b.c]\n", 0},
        {"a table under the arrays one part deeper",
         chain(half - 1, "a") + "[" + repeated("a.", half - 1) + "b.c.d]\n", half},
        {"an array's name elsewhere in a path",
         "[[a]]\n[" + repeated("b.", kMostNesting - 1) + "a]\n", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ReadResult read = read_program(c.text, Format::toml);
        const Problem* problem = nesting_problem(read);
        if (c.line == 0) {
            EXPECT_EQ(problem, nullptr) << all_problems(read);
        } else {
            // The test goes on to the next row after a miss, so the line below guards against a
            // null pointer and compares 0 instead.
            EXPECT_NE(problem, nullptr) << all_problems(read);
            EXPECT_EQ(problem ? problem->line : 0, c.line);
        }
    }
}

// Valid TOML whose strings, comments and values look like brackets, braces and dots: it must
// neither count as nested nor hide a deep key written after it.
TEST(ReaderNestingTest, BracketsInStringsCommentsAndValuesAreNotNesting) {
    // Several rows turn on where a string ends. An escaped quote does not close one; in the fourth
    // row the escape leaves only two bare quotes together, so the brackets after them are still
    // text. In '''x''''' the first two of the five closing quotes belong to the string. Every row
    // ends its last line, so the deep key can be appended directly.
    const char* const kLookAlikes[] = {
        "s = \"[[[[{{{{ a.b.c \\\" ]]]]\"\n",
        "s = '[[[[ {{{{ a.b.c'\n",
        "s = \"\"\"\n[[[[\na.b.c.d = {\n\"\"\"\n",
        "s = \"\"\"\\\"\"\" [[[[\"\"\"\n",
        "s = '''\n[[[[ '' {{\n'''\n",
        "s = '''x'''''\n",
        "# [[[[ a.b.c {{{{\n",
        ("x = [1.5, 2e-3, -inf, 0x1F, 1979-05-27 07:32:00, 1979-05-27T07:32:00.5+01:00, true, "
         "\"a.b\", ]\n"),
        "x = [\n  1, # [[[[\n  [2, 3],\n  'a.b',\n]\n",
        "p = { a.b = 1, \"c.d\" = [ \"]\", '}' ], e = {} }\n",
        "[\"a.b\".'c.d']\nk = 1\n[[arr]]\n[arr.sub]\n",
    };
    // This has kMostNesting + 5 parts, so it is too deep even at the top level, and a table header
    // left open by the row only adds to it.
    std::string deep = repeated("d.", kMostNesting + 4) + "d = 1\n";
    for (const char* look_alike : kLookAlikes) {
        SCOPED_TRACE(look_alike);
        std::string text = std::string("format = \"x\"\n") + look_alike;
        ReadResult alone = read_program(text, Format::toml);
        // Problems about the program's content are expected here, as these texts are not whole
        // programs. Only a problem placed at "TOML" means that the row itself failed to parse.
        for (const Problem& p : alone.problems.errors) {
            EXPECT_NE(p.where, "TOML") << "not valid TOML: the row tests nothing: " << p.why;
        }
        int line = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        ReadResult followed = read_program(text + deep, Format::toml);
        const Problem* problem = nesting_problem(followed);
        ASSERT_NE(problem, nullptr) << all_problems(followed);
        EXPECT_EQ(problem->line, line);
    }
}

// Past a few dozen keys an object's keys are looked up in a set: a key given twice is refused,
// with its name and line, whichever way it is found.
TEST(ReaderTextTest, AKeyGivenTwiceIsRefusedInAnObjectOfAnySize) {
    auto keys = [](int first, int count) {
        std::string out;
        for (int k = first; k < first + count; ++k) out += "\"k" + std::to_string(k) + "\": 1,\n";
        return out;
    };
    std::string inner_objects;
    for (int k = 0; k < 40; ++k) {
        inner_objects += "\"o" + std::to_string(k) + "\": {" + keys(0, 40) + "\"end\": 0},\n";
    }
    struct Case {
        const char* name;
        std::string text;
        const char* key;
        int line;
    };
    const Case kCases[] = {
        {"a few keys", "{" + keys(0, 3) + "\"k1\": 2}", "k1", 4},
        {"many keys, the first again", "{" + keys(0, 40) + "\"k0\": 2}", "k0", 41},
        {"many keys, the last again", "{" + keys(0, 40) + "\"k39\": 2}", "k39", 41},
        {"many keys after objects of many keys", "{" + inner_objects + keys(0, 40) + "\"o3\": 2}",
         "o3", 1681},
        {"many keys in an object among many",
         "{" + keys(100, 40) + "\"o\": {" + keys(0, 40) + "\"k39\": 2}, \"end\": 0}", "k39", 81},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ReadResult read = read_program(c.text, Format::json);
        // The repeated key must be the only problem reported, although these texts lack what a
        // program needs.
        ASSERT_EQ(read.problems.errors.size(), 1u) << all_problems(read);
        EXPECT_EQ(read.problems.errors[0].why,
                  "\"" + std::string(c.key) +
                      "\" appears twice in one object: each key may be "
                      "given once");
        EXPECT_EQ(read.problems.errors[0].line, c.line);
    }
    // The inner objects share their key names with each other and with the outer object. Names are
    // compared within one object only, so nothing here is a repeat.
    std::string distinct = "{" + inner_objects + keys(0, 40) + "\"end\": 0}";
    for (const Problem& p : read_program(distinct, Format::json).problems.errors) {
        EXPECT_EQ(p.why.find("appears twice"), std::string::npos) << p.why;
    }
}

// A NUL byte would end the text for either parser: it is refused with its line wherever it is.
TEST(ReaderTextTest, ANulByteIsRefusedWithItsLine) {
    const program_test::NulInDemo nul = program_test::nul_before_third_instruction();
    struct Case {
        const char* name;
        std::string text;
        Format format;
        int line;
    };
    // The texts are built as std::string so that the NUL stays in them. The literal with the s
    // suffix keeps its full length, where a plain C string would end at the NUL and the row would
    // test nothing.
    const Case kCases[] = {
        {"TOML, before the third instruction", nul.text, Format::toml, nul.line},
        {"JSON, after the document", kDemoJson + '\0' + "{\"more\": 1}", Format::json,
         1 + static_cast<int>(std::count(kDemoJson.begin(), kDemoJson.end(), '\n'))},
        {"JSON, in a string", "{\"format\": \"ddspulse-\0program\"}"s, Format::json, 1},
        {"the first byte", std::string(1, '\0') + kDemoToml, Format::toml, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ReadResult read = read_program(c.text, c.format);
        ASSERT_EQ(read.problems.errors.size(), 1u) << all_problems(read);
        EXPECT_EQ(read.problems.errors[0].line, c.line);
        EXPECT_EQ(read.problems.errors[0].given, "a NUL byte");
        EXPECT_FALSE(read.is_program);
    }
}

TEST(ReaderTextTest, AByteOrderMarkIsPassedOverInEitherFormat) {
    // The three bytes of the byte-order mark in UTF-8.
    const std::string kMark = "\xEF\xBB\xBF";
    EXPECT_EQ(detect_format(kMark + kDemoJson), Format::json);
    // Blank space between the mark and the opening brace must not hide the format either.
    EXPECT_EQ(detect_format(kMark + "  \n" + kDemoJson), Format::json);
    EXPECT_EQ(detect_format(kMark + kDemoToml), Format::toml);
    for (auto [text, format] : {std::pair{kDemoToml, Format::toml}, {kDemoJson, Format::json}}) {
        ddspulse::program::Checked plain = ddspulse::program::read_and_check(text, format);
        ddspulse::program::Checked marked = ddspulse::program::read_and_check(kMark + text, format);
        ASSERT_TRUE(marked.plan.has_value());
        // Equal counts show that the mark changes nothing in what is read after it.
        EXPECT_EQ(marked.plan->instructions.size(), plain.plan->instructions.size());
        EXPECT_TRUE(marked.problems.errors.empty());
    }
}

}  // namespace

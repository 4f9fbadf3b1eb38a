// The fast JSON reader against the exact one: on every text it either builds the very tree the
// exact reader builds, each value's kind, number, text and line alike, or leaves the text to the
// exact reader, so that a refusal's message and line are always the exact reader's.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "counted_allocations.h"
#include "document.h"
#include "json_tree.h"

namespace {

using namespace ddspulse::program;

std::string shown(const Node& node, int depth = 0) {
    std::string out = std::string(static_cast<std::size_t>(depth) * 2, ' ') + "kind " +
                      std::to_string(static_cast<int>(node.kind)) + " line " +
                      std::to_string(node.line);
    switch (node.kind) {
        case Node::Kind::whole:
            out += " whole " + std::to_string(node.whole);
            break;
        case Node::Kind::real: {
            char bits[40];
            std::snprintf(bits, sizeof bits, " real %a", node.real);
            out += bits;
            break;
        }
        case Node::Kind::boolean:
            out += node.boolean ? " true" : " false";
            break;
        default:
            break;
    }
    if (!node.text.empty()) out += " text [" + node.text + "]";
    out += "\n";
    for (const Member& m : node.members) {
        out += std::string(static_cast<std::size_t>(depth) * 2 + 2, ' ') + "key [" + m.key + "]\n";
        out += shown(m.value, depth + 2);
    }
    for (const Node& item : node.items) out += shown(item, depth + 1);
    return out;
}

enum class Reader { fast, exact, either };

// The tree, its problems and every item streamed out of the top object's "instructions", as the
// program reader keeps them: an item 0 begins the list anew. Empty when the fast reader leaves
// the text to the exact one.
std::string read_shown(std::string_view text, Reader reader) {
    std::string streamed;
    ItemStream stream{"instructions", [&streamed](const Node& item, std::size_t index) {
                          if (index == 0) streamed.clear();
                          streamed += "item " + std::to_string(index) + "\n" + shown(item, 1);
                      }};
    Document document;
    if (reader == Reader::fast) {
        // The text alone in a block of its own length, with no NUL after it: AddressSanitizer
        // sees any byte read past its end.
        std::unique_ptr<char[]> alone(new char[text.size()]);
        if (!text.empty()) std::memcpy(alone.get(), text.data(), text.size());
        std::optional<Document> got = read_json_fast({alone.get(), text.size()}, &stream);
        if (!got) return "";
        document = std::move(*got);
    } else {
        document = reader == Reader::exact ? read_json_exactly(text, &stream)
                                           : read_json_document(text, &stream);
    }
    std::string out = shown(document.root) + streamed;
    for (const Problem& p : document.problems) {
        out += "problem " + std::to_string(p.line) + " " + p.why + "\n";
    }
    return out;
}

struct Case {
    const char* name;
    std::string text;
    bool fast_reads;  // false: left to the exact reader
};

const std::vector<Case>& cases() {
    static const std::vector<Case> kCases = {
        {"a program's shape, its values on their lines",
         "{\n  \"format\": \"ddspulse-program\",\n  \"version\": 1,\n  \"board\": {\"clock_mhz\": "
         "100.0},\n  \"instructions\": [\n    {\"opcode\": 0, \"length_ns\": 1e9},\n\n    "
         "{\"opcode\": 8,\n     \"flags\": [1, 2]}\n  ]\n}\n",
         true},
        {"whole numbers at and past long long's range",
         "[9223372036854775807, -9223372036854775808,\n"
         " 9223372036854775808, 18446744073709551615, 18446744073709551616, -9223372036854775809]",
         true},
        {"negative zero and reals",
         "[-0, -0.0, 0.1, 1E2, 2.5e-3, 4.9e-324, 1e-400, 1.7976931348623157e308]", true},
        {"a number as long as a line", "[" + std::string(100, '7') + ".5]", true},
        {"escapes, an escaped newline counting no line",
         "{\"a\\nb\": \"x\\ny\\t\\\"z\\\\\\/\\u00e9\\ud83d\\ude00\",\n \"c\": \"\\n\\n\"\n, \"d\": "
         "1}",
         true},
        {"strings escaped first, last or midway, each followed by one with no escape",
         "{\"plain before an escape \\\" and after\": \"plain\",\n \"\\u00e9 first\": [\"last "
         "\\\\\", \"\", \"\\t\", \"a long plain string after them all\"]}",
         true},
        {"text past ASCII", "{\"\xc3\xa9t\xc3\xa9\": \"\xe2\x82\xac\",\n \"n\": 1}", true},
        {"literals", "[true,\nfalse,\r\nnull]", true},
        {"each value first on its line",
         "{\n\"k\":\n\"text\",\n\"n\":\n12,\n\"r\":\n1.5,\n\"e\":\n\"\",\n\"l\":\n[\n\"a\"\n,\n7\n]"
         "}",
         true},
        {"a string at the top, lines down", "\n\n\"s\"", true},
        {"a number at the top, lines down, the text ending in it", "\n\n3", true},
        {"a scalar at the top", " \n 42 \n", true},
        {"instructions not at the top are not streamed", "[{\"instructions\": [1, 2]}]", true},
        {"many keys in one object",
         [] {
             std::string text = "{";
             for (int k = 0; k < 100; ++k)
                 text += (k ? ",\n\"k" : "\"k") + std::to_string(k) + "\": " + std::to_string(k);
             return text + "}";
         }(),
         true},
        {"a lone low surrogate", "[\"\\udc00\"]", false},
        {"a lone high surrogate", "[\"\\ud800x\"]", false},
        {"a surrogate's bytes written out", "[\"\xed\xa0\x80\"]", false},
        {"bytes that are not UTF-8", "[\"\xff\"]", false},
        {"an overlong encoding", "[\"\xc0\xaf\"]", false},
        {"a control character in a string", "[\"a\tb\"]", false},
        {"a control character in a key", "{\"\x1b\": 1}", false},
        {"a zero with an exponent", "[0e9, 0E-2, -0e0]", true},
        {"a NUL byte after the document", std::string("{}\0{}", 5), false},
        {"a NUL byte in a string", std::string("[\"a\0b\"]", 7), false},
        {"text after the document", "{}\n{}", false},
        {"a trailing comma", "[1, 2,]", false},
        {"a comment", "[1 /* one */]", false},
        {"NaN", "[NaN]", false},
        {"a number past a double's range", "[1, \n 1e400]", false},
        {"a key given twice", "{\"a\": 1,\n \"a\": 2}", false},
        {"a key given twice in a streamed instruction",
         "{\"instructions\": [{\"a\": 1}, {\"b\": 1, \"b\": 2}]}", false},
        {"instructions given twice", "{\"instructions\": [{}],\n \"instructions\": [{}, {}]}",
         false},
        {"nesting at the limit", std::string(65, '[') + std::string(65, ']'), true},
        {"exponents past any double's",
         "[1e-99999999999, 0.0000000000000000000000000000000001e-400]", true},
        {"a number past a double's range, by its exponent", "[1e99999999999]", false},
        {"a whole number of 300 digits", "[" + std::string(300, '9') + "]", true},
        {"a whole number past a double's range", "[" + std::string(400, '9') + "]", false},
        {"nesting past the limit", std::string(66, '[') + std::string(66, ']'), false},
        {"nesting past the limit in an instruction",
         "{\"instructions\": [" + std::string(64, '[') + std::string(64, ']') + "]}", false},
        {"a leading zero", "[01]", false},
        {"an empty text", "", false},
        {"a text cut short", "{\"instructions\": [{\"a\": 1},", false},
    };
    return kCases;
}

TEST(JsonReadersTest, TheFastReaderBuildsTheExactTreeOrLeavesTheTextToTheExactReader) {
    for (const Case& c : cases()) {
        std::string fast = read_shown(c.text, Reader::fast);
        EXPECT_EQ(!fast.empty(), c.fast_reads) << c.name;
        if (!fast.empty()) {
            EXPECT_EQ(fast, read_shown(c.text, Reader::exact)) << c.name;
        }
    }
}

// Whichever reader reads it, the document, its streamed items and its refusals are the exact
// reader's.
TEST(JsonReadersTest, EveryTextReadsAsTheExactReaderReadsIt) {
    for (const Case& c : cases()) {
        EXPECT_EQ(read_shown(c.text, Reader::either), read_shown(c.text, Reader::exact)) << c.name;
    }
}

// RapidJSON's sixteen-byte scan of a string misses some control characters: each, at every
// place in a block, is still refused by the exact reader.
TEST(JsonReadersTest, AControlCharacterAnywhereInAStringIsTheExactReadersToRefuse) {
    for (int c = 1; c < 0x20; ++c) {
        if (c == '\t' || c == '\n' || c == '\r') continue;
        for (std::size_t pad = 0; pad <= 16; ++pad) {
            std::string text = std::string(pad, ' ') + "{\"" + static_cast<char>(c) +
                               "key long enough for a block\": true}";
            EXPECT_EQ(read_shown(text, Reader::fast), "") << "character " << c << " pad " << pad;
            EXPECT_EQ(read_shown(text, Reader::either), read_shown(text, Reader::exact));
        }
    }
}

// A text cut short anywhere, or ending in whitespace of any length up to past a sixteen-byte
// block, is read to its end and no further.
TEST(JsonReadersTest, ATextIsReadToItsEndAndNoFurther) {
    const std::vector<std::string> endings = {"",
                                              "[1, 2]",
                                              "{\"a\": \"text\"}",
                                              "[\"string cut short",
                                              "[12345",
                                              "[tru",
                                              "{\"a\"",
                                              "{\"a\": \"\\u00",
                                              "[1.5e",
                                              "\"\xc3\xa9t\xc3",
                                              "[\"a\\",
                                              "{\"instructions\": [{\"a\": 1}"};
    for (const std::string& ending : endings) {
        for (std::size_t spaces = 0; spaces <= 40; ++spaces) {
            for (const char* blank : {" ", "\n"}) {
                std::string text = ending;
                for (std::size_t k = 0; k < spaces; ++k) text += blank;
                EXPECT_EQ(read_shown(text, Reader::either), read_shown(text, Reader::exact))
                    << "[" << text << "]";
                std::string fast = read_shown(text, Reader::fast);
                if (!fast.empty()) {
                    EXPECT_EQ(fast, read_shown(text, Reader::exact)) << text;
                }
            }
        }
    }
}

// A value's line, counted from the one before it at every distance, short and long, with line
// feeds alone, in runs and at every place in an eight-byte word.
TEST(JsonReadersTest, LinesAreCountedAtEveryDistanceBetweenValues) {
    std::string text;
    std::uint32_t random = 1;
    for (int k = 0; k < 4000; ++k) {
        random = random * 1103515245u + 12345u;
        text += k >= 2000 && k < 2100 ? '\n' : ((random >> 16) % 4 == 0 ? '\n' : ' ');
    }
    const char* read_to = text.data();
    LineCounter lines(text.data(), &read_to);
    std::size_t at = 0;
    for (std::size_t step = 1; at + step <= text.size(); step = step % 83 + 1) {
        at += step;
        read_to = text.data() + at;
        auto expected =
            1 + std::count(text.begin(), text.begin() + static_cast<long>(at) - 1, '\n');
        ASSERT_EQ(lines.line(), expected) << "read to " << at;
    }
}

// A program of `count` instructions, each with keys too long to lie within a string's own room.
std::string program_text(std::size_t count) {
    std::string text = "{\"format\": \"ddspulse-program\", \"instructions\": [\n";
    for (std::size_t k = 0; k < count; ++k) {
        text += k ? ",\n" : "";
        text += "{\"frequency_register\": " + std::to_string(k % 16) +
                ", \"phase_a_register\": 1, \"phase_b_register\": 2, \"opcode\": 0, "
                "\"length_ns\": 50.5, \"channel_a\": true}";
    }
    return text + "\n]}\n";
}

Allocations allocations_reading(const std::string& text) {
    ItemStream stream{"instructions", [](const Node&, std::size_t) {}};
    Allocations allocations;
    count_allocations(&allocations);
    std::optional<Document> document = read_json_fast(text, &stream);
    count_allocations(nullptr);
    EXPECT_TRUE(document);
    return allocations;
}

// The text is read where it lies, not copied; each streamed instruction takes over the room the
// one before it left, so that reading one more asks for no memory.
TEST(JsonReadersTest, AProgramIsReadWithoutACopyAndItsInstructionsReuseTheirRoom) {
    std::string shorter = program_text(1000);
    std::string longer = program_text(2000);
    Allocations read_shorter = allocations_reading(shorter);
    Allocations read_longer = allocations_reading(longer);
    if (read_shorter.count == 0) {
        GTEST_SKIP() << "the library's allocations are not seen by this program's operator new";
    }
    EXPECT_LT(read_longer.largest, longer.size() / 8);
    EXPECT_LT(read_longer.count - read_shorter.count, 100u)
        << read_shorter.count << " allocations for 1000 instructions, " << read_longer.count
        << " for 2000";
}

// Items that reuse the room of the one before read as the items of a list kept whole: more keys
// or fewer than before, a table within, texts, an item that is not a table.
TEST(JsonReadersTest, EachStreamedInstructionReadsAsTheSameListKeptWhole) {
    std::string text =
        "{\"instructions\": [\n"
        "{\"frequency_register\": 1, \"phase_a_register\": \"a name longer than a string's room\","
        " \"k\": 1, \"l\": 2, \"m\": 3, \"n\": 4, \"o\": 5, \"p\": 6, \"q\": 7, \"r\": 8, \"s\": "
        "9, "
        "\"t\": 10},\n"
        "{\"opcode\": 0},\n"
        "{},\n"
        "{\"a rather long key with a table\": {\"nested_long_key_name\": [1, {\"x\": 2}]}},\n"
        "[1, 2],\n"
        "7,\n"
        "{\"phase_b_register\": 3, \"frequency_register\": 2, \"another key long enough\": null}\n"
        "]}";
    for (Reader reader : {Reader::fast, Reader::exact}) {
        std::string streamed;
        ItemStream stream{"instructions", [&streamed](const Node& item, std::size_t index) {
                              streamed += "item " + std::to_string(index) + "\n" + shown(item, 1);
                          }};
        std::optional<Document> kept;
        if (reader == Reader::fast) {
            ASSERT_TRUE(read_json_fast(text, &stream));
            kept = read_json_fast(text, nullptr);
            ASSERT_TRUE(kept);
        } else {
            read_json_exactly(text, &stream);
            kept = read_json_exactly(text, nullptr);
        }
        ASSERT_EQ(kept->root.members.size(), 1u);
        std::string whole;
        const std::vector<Node>& items = kept->root.members[0].value.items;
        for (std::size_t k = 0; k < items.size(); ++k) {
            whole += "item " + std::to_string(k) + "\n" + shown(items[k], 1);
        }
        EXPECT_EQ(items.size(), 7u);
        EXPECT_EQ(streamed, whole);
    }
}

// A program that has called setlocale (a Qt or Tk application does, before it loads a program
// through the C interface) may have ',' for its decimal point: the numbers are still the file's.
TEST(JsonReadersTest, AProcessWhoseLocaleWritesACommaReadsTheNumbersAsWritten) {
    std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const char* comma = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE",
                             "German_Germany.1252"}) {
        if (std::setlocale(LC_NUMERIC, name) && *std::localeconv()->decimal_point == ',') {
            comma = name;
            break;
        }
    }
    if (!comma) {
        std::setlocale(LC_NUMERIC, before.c_str());
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    std::string text =
        "{\"mhz\": 6.25, \"length_ns\": 1.5e9, \"long\": 0." + std::string(80, '1') + "}";
    std::string fast = read_shown(text, Reader::fast);
    std::string exact = read_shown(text, Reader::exact);
    std::optional<Document> read = read_json_fast(text, nullptr);
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_EQ(fast, exact) << comma;
    ASSERT_TRUE(read);
    EXPECT_EQ(read->root.members[0].value.real, 6.25) << comma;
    EXPECT_EQ(read->root.members[1].value.real, 1.5e9) << comma;
}

}  // namespace

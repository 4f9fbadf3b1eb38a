// Text in the JSON reports: every byte a string can hold, at every place in the blocks the
// writer tests at a time, reads back as it was (a byte that is not UTF-8 as U+FFFD).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>

#include "json_writer.h"
#include "plain_text.h"

namespace {

using ddspulse::inspect::JsonWriter;
using ddspulse::inspect::OutputBuffer;

std::string written(const std::string& text) {
    std::ostringstream out;
    {
        OutputBuffer buffer(out);
        JsonWriter json(buffer);
        json.value(text);
    }
    return out.str();
}

// Both ways of testing many bytes at once, against the rule byte by byte: a text of 35 bytes is
// two blocks of sixteen, then three bytes; or four words of eight, then three bytes.
TEST(PlainJsonText, FindsEveryByteThatMustBeEscapedWhereverItIs) {
    using Scan = bool (*)(std::string_view);
    const std::pair<const char*, Scan> scans[] = {
        {"the fastest", ddspulse::inspect::plain_json_text},
        {"by words", ddspulse::inspect::plain_json_text_by_words}};
    constexpr std::size_t kLength = 35;
    for (const auto& [name, scan] : scans) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(scan(std::string(kLength, 'a')));
        EXPECT_TRUE(scan(""));
        for (int byte = 0; byte < 256; ++byte) {
            bool plain = byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
            for (std::size_t at = 0; at < kLength; ++at) {
                std::string text(kLength, 'a');
                text[at] = static_cast<char>(byte);
                ASSERT_EQ(scan(text), plain) << "byte " << byte << " at " << at;
            }
        }
    }
}

TEST(JsonText, EveryByteAtEveryPlaceReadsBack) {
    constexpr std::size_t kLength = 35;
    const char* const kReplacement = "\xef\xbf\xbd";
    for (int byte = 0; byte < 256; ++byte) {
        for (std::size_t at = 0; at < kLength; ++at) {
            SCOPED_TRACE("byte " + std::to_string(byte) + " at " + std::to_string(at));
            std::string text(kLength, 'a');
            text[at] = static_cast<char>(byte);
            std::string expected = text;
            if (byte >= 0x80) expected.replace(at, 1, kReplacement);
            std::string json = written(text);
            nlohmann::json read;
            ASSERT_NO_THROW(read = nlohmann::json::parse(json)) << json;
            EXPECT_EQ(read.get<std::string>(), expected) << json;
        }
    }
}

TEST(JsonText, WellFormedUtf8IsKeptAndControlsEscaped) {
    struct Case {
        const char* name;
        std::string text;
        std::string json;
    };
    const Case cases[] = {
        {"plain, longer than a word", "write of 0x10 to DATA", "\"write of 0x10 to DATA\""},
        {"a quote and a backslash in the second word", "01234567a\"b\\c",
         "\"01234567a\\\"b\\\\c\""},
        {"a tab and DEL", "\t\x7f", "\"\\t\x7f\""},
        {"NUL late in a long text", std::string("0123456789abcdef\0", 17),
         "\"0123456789abcdef\\u0000\""},
        {"micro sign", "5 \xc2\xb5s in a longer text", "\"5 \xc2\xb5s in a longer text\""},
        {"a surrogate", "\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written(c.text), c.json);
    }
}

}  // namespace

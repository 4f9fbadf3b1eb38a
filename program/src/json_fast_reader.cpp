// The fast JSON reader: RapidJSON's event parser over the text in memory, into the same tree as
// the exact reader. Wherever the two could differ it refuses, and the exact reader reads the
// text: every text that is not JSON, a key given twice, nesting past the limit, a number that
// overflows, text past the document.
#if defined(__SSE2__) && !defined(RAPIDJSON_SSE2)
#define RAPIDJSON_SSE2  // whitespace and plain strings scanned sixteen bytes at a time
#endif
#include <rapidjson/reader.h>

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "json_tree.h"

namespace ddspulse::program {
namespace {

// Numbers are taken as written; anything RapidJSON would allow beyond JSON (comments, trailing
// commas, NaN) stays off. A text with any byte past ASCII has its strings checked as UTF-8.
constexpr unsigned kAsciiFlags =
    rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;
constexpr unsigned kUnicodeFlags = kAsciiFlags | rapidjson::kParseValidateEncodingFlag;

// What the fast reader must know of the text's bytes before it reads them.
struct TextBytes {
    bool ascii = true;
    // A control character other than tab, line feed and carriage return, which JSON allows
    // nowhere: RapidJSON's sixteen-byte string scan lets 0x1A to 0x1F through.
    bool stray_control = false;
};

bool stray_control(unsigned char c) {
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

// Eight bytes at a time: a word with no byte under 0x20 needs no closer look.
TextBytes scanned(std::string_view text) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    TextBytes bytes;
    std::uint64_t high = 0;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        high |= word;
        if (((word - kOnes * 0x20) & ~word & kHighBits) == 0) continue;
        for (std::size_t k = at; k < at + 8; ++k) {
            bytes.stray_control =
                bytes.stray_control || stray_control(static_cast<unsigned char>(text[k]));
        }
    }
    for (; at < text.size(); ++at) {
        auto c = static_cast<unsigned char>(text[at]);
        high |= c;
        bytes.stray_control = bytes.stray_control || stray_control(c);
    }
    bytes.ascii = (high & kHighBits) == 0;
    return bytes;
}

// A JSON number as the exact reader takes it: a whole number when written without a fraction
// or exponent and within range, else a real, the whole numbers past long long's range but
// within unsigned long long's kept as written too.
class NumberValue {
  public:
    // False for a number the exact reader refuses: one beyond a double's range. `point` is
    // the C library's decimal point, which strtod expects in place of the text's '.'.
    static bool read(std::string_view written, char point, Node& node) {
        const char* first = written.data();
        const char* last = first + written.size();
        if (written.find_first_of(".eE") == std::string_view::npos) {
            long long whole = 0;
            auto [end, error] = std::from_chars(first, last, whole);
            if (error == std::errc{} && end == last) {
                node.kind = Node::Kind::whole;
                node.whole = whole;
                return true;
            }
            unsigned long long positive = 0;
            auto [uend, uerror] = std::from_chars(first, last, positive);
            if (uerror == std::errc{} && uend == last) {
                node.kind = Node::Kind::real;
                node.real = static_cast<double>(positive);
                node.text = std::string(written);
                return true;
            }
        }
        node.kind = Node::Kind::real;
        return real(written, point, node.real);
    }

  private:
    // Through strtod, as the exact reader converts: the same double to the last bit, whatever
    // the process's numeric locale (a program that calls setlocale may have ',' for '.').
    static bool real(std::string_view written, char point, double& value) {
        char buffer[64];
        std::string long_text;
        char* text = buffer;
        if (written.size() < sizeof buffer) {
            written.copy(buffer, written.size());
            buffer[written.size()] = '\0';
        } else {
            long_text = std::string(written);
            text = long_text.data();
        }
        if (point != '.') {
            if (char* dot = std::strchr(text, '.')) *dot = point;
        }
        value = std::strtod(text, nullptr);
        return std::isfinite(value);
    }
};

class FastHandler {
  public:
    using Ch = char;

    FastHandler(JsonTree* tree, rapidjson::InsituStringStream* input, const char* copy,
                const char* text, const char** read_to, bool may_hold_surrogates)
        : tree_(tree),
          input_(input),
          copy_(copy),
          text_(text),
          read_to_(read_to),
          may_hold_surrogates_(may_hold_surrogates),
          point_(decimal_point()) {}

    bool Null() { return done(add(Node::Kind::none)); }
    bool Bool(bool value) {
        Node* node = add(Node::Kind::boolean);
        if (node) node->boolean = value;
        return done(node);
    }
    bool RawNumber(const char* written, rapidjson::SizeType length, bool) {
        Node* node = add_read_to(Node::Kind::none, written + length);
        return node && NumberValue::read({written, length}, point_, *node) && done(node);
    }
    bool String(const char* value, rapidjson::SizeType length, bool) {
        if (may_hold_surrogates_ && !plain_unicode(value, length)) return false;
        // Unescaped in place: the value starts where it was written, past its opening quote.
        Node* node = add_read_to(Node::Kind::text, value);
        if (node) node->text.assign(value, length);
        return done(node);
    }
    bool StartObject() {
        Node* node = add(Node::Kind::table);
        if (node) tree_->open(node);
        return node != nullptr;
    }
    bool Key(const char* name, rapidjson::SizeType length, bool) {
        if (may_hold_surrogates_ && !plain_unicode(name, length)) return false;
        std::string key(name, length);
        return tree_->key(key);
    }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool StartArray() {
        bool streamed = tree_->streams_next_list();
        Node* node = add(Node::Kind::list);
        if (!node) return false;
        tree_->open(node);
        if (streamed) tree_->stream_list(node);
        return true;
    }
    bool EndArray(rapidjson::SizeType) { return close(); }
    // Never called with kParseNumbersAsStringsFlag.
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(std::int64_t) { return false; }
    bool Uint64(std::uint64_t) { return false; }
    bool Double(double) { return false; }

  private:
    // The value's line is the line of the character before `read_to` in the copy, which lies
    // on the value's own line, as for the exact reader. RapidJSON reads a string or a number
    // through a copy of the stream, which it hands back only after the value is reported: their
    // place is taken from the value itself.
    Node* add_read_to(Node::Kind kind, const char* read_to) {
        *read_to_ = text_ + (read_to - copy_);
        return tree_->add(kind);
    }
    // A container's opening or a literal: the parser is just past it.
    Node* add(Node::Kind kind) {
        *read_to_ = text_ + input_->Tell();
        return tree_->add(kind);
    }
    bool done(Node* node) {
        if (node) tree_->finished();
        return node != nullptr;
    }
    bool close() {
        tree_->close();
        tree_->finished();
        return true;
    }
    // RapidJSON lets a lone \uDC00-\uDFFF escape through as the bytes ED B0-BF ..; the exact
    // reader refuses it.
    static bool plain_unicode(const char* text, rapidjson::SizeType length) {
        std::string_view value(text, length);
        for (std::size_t at = value.find('\xED'); at != std::string_view::npos;
             at = value.find('\xED', at + 1)) {
            if (at + 1 < value.size() && static_cast<unsigned char>(value[at + 1]) >= 0xA0)
                return false;
        }
        return true;
    }

    static char decimal_point() {
        const std::lconv* conventions = std::localeconv();
        return conventions && conventions->decimal_point && *conventions->decimal_point
                   ? *conventions->decimal_point
                   : '.';
    }

    JsonTree* tree_;
    rapidjson::InsituStringStream* input_;
    const char* copy_;
    const char* text_;
    const char** read_to_;
    bool may_hold_surrogates_;
    char point_;
};

}  // namespace

std::optional<Document> read_json_fast(std::string_view text, const ItemStream* stream) {
    TextBytes bytes = scanned(text);
    if (bytes.stray_control) return std::nullopt;
    // Only an escape or a byte past ASCII can make a UTF-16 surrogate's bytes.
    bool may_hold_surrogates = !bytes.ascii || text.find('\\') != std::string_view::npos;
    // RapidJSON reads fastest in place, from a copy that ends in a NUL byte; it looks for the
    // end sixteen bytes at a time, in aligned blocks that may reach 15 bytes past the NUL.
    constexpr std::size_t kBlockPast = 16;
    // Where there is no room for the copy, the exact reader reads the text as it lies.
    std::unique_ptr<char[]> copy(new (std::nothrow) char[text.size() + 1 + kBlockPast]);
    if (!copy) return std::nullopt;
    std::memcpy(copy.get(), text.data(), text.size());
    std::memset(copy.get() + text.size(), 0, 1 + kBlockPast);
    // Lines are counted in the text itself: the copy's strings are unescaped where they lie.
    const char* read_to = text.data();
    LineCounter lines(text.data(), &read_to);
    JsonTree tree(&lines, stream);
    rapidjson::InsituStringStream input(copy.get());
    FastHandler handler(&tree, &input, copy.get(), text.data(), &read_to, may_hold_surrogates);
    rapidjson::Reader reader;
    rapidjson::ParseResult parsed = bytes.ascii ? reader.Parse<kAsciiFlags>(input, handler)
                                                : reader.Parse<kUnicodeFlags>(input, handler);
    bool refused = tree.refused();
    Document document = tree.take();
    if (document.stopped) return document;
    // A NUL byte ends RapidJSON's text early: the exact reader reads on past it.
    if (parsed.IsError() || refused || input.Tell() != text.size()) return std::nullopt;
    return document;
}

}  // namespace ddspulse::program

// The fast JSON reader: RapidJSON's event parser over the text where it lies, into the same tree
// as the exact reader. Wherever the two could differ it refuses, and the exact reader reads the
// text: every text that is not JSON, a key given twice, nesting past the limit, a number that
// overflows, text past the document.
#if defined(__SSE2__) && !defined(RAPIDJSON_SSE2)
#define RAPIDJSON_SSE2  // whitespace skipped sixteen bytes at a time, within the text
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
#include <string>

#include "json_tree.h"

namespace ddspulse::program {
namespace {

// Numbers are taken as written; anything RapidJSON would allow beyond JSON (comments, trailing
// commas, NaN) stays off. A text with any byte past ASCII has its strings checked as UTF-8.
constexpr unsigned kAsciiFlags = rapidjson::kParseNumbersAsStringsFlag;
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

// The text as RapidJSON reads it, where it lies: no byte past its end is read, and the end reads
// as a NUL byte, as a string's terminator would.
class TextStream {
  public:
    using Ch = char;

    explicit TextStream(std::string_view text)
        : begin_(text.data()), at_(text.data()), end_(text.data() + text.size()) {}

    Ch Peek() const { return at_ == end_ ? '\0' : *at_; }
    Ch Take() { return at_ == end_ ? '\0' : *at_++; }
    std::size_t Tell() const { return static_cast<std::size_t>(at_ - begin_); }
    const char* at() const { return at_; }

    // Sixteen bytes at a time while as many are left, and never an aligned block past the end.
    void skip_whitespace() {
        constexpr std::ptrdiff_t kBlock = 16;
#if defined(RAPIDJSON_SSE2) || defined(RAPIDJSON_SSE42)
        if (end_ - at_ > kBlock) {
            at_ = rapidjson::SkipWhitespace_SIMD(at_, end_);
            return;
        }
#endif
        at_ = rapidjson::SkipWhitespace(at_, end_);
    }

    // Only an in-place parse writes to its stream.
    Ch* PutBegin() {
        return nullptr;
    }
    void Put(Ch) {}
    void Flush() {}
    std::size_t PutEnd(Ch*) {
        return 0;
    }

  private:
    const char* begin_;
    const char* at_;
    const char* end_;
};

class FastHandler {
  public:
    using Ch = char;

    FastHandler(JsonTree* tree, const TextStream* input, const char** read_to,
                bool may_hold_surrogates)
        : tree_(tree),
          input_(input),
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
        Node* node = add_read_into(Node::Kind::none);
        return node && NumberValue::read({written, length}, point_, *node) && done(node);
    }
    bool String(const char* value, rapidjson::SizeType length, bool) {
        if (may_hold_surrogates_ && !plain_unicode(value, length)) return false;
        Node* node = add_read_into(Node::Kind::text);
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
        return tree_->key({name, length});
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
    // A container's opening or a literal: the parser is just past it.
    Node* add(Node::Kind kind) {
        *read_to_ = input_->at();
        return tree_->add(kind);
    }
    // A string or a number is read through a copy of the stream, handed back only after the
    // value is reported: the stream is still at the value's first character, which lies on the
    // value's line.
    Node* add_read_into(Node::Kind kind) {
        *read_to_ = input_->at() + 1;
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
    const TextStream* input_;
    const char** read_to_;
    bool may_hold_surrogates_;
    char point_;
};

}  // namespace
}  // namespace ddspulse::program

namespace rapidjson {
// Strings and numbers are read through a copy of the stream, which the compiler keeps in
// registers.
template <>
struct StreamTraits<ddspulse::program::TextStream> {
    enum { copyOptimization = 1 };
};

template <>
inline void SkipWhitespace(ddspulse::program::TextStream& is) {
    is.skip_whitespace();
}
}  // namespace rapidjson

namespace ddspulse::program {

std::optional<Document> read_json_fast(std::string_view text, const ItemStream* stream) {
    TextBytes bytes = scanned(text);
    if (bytes.stray_control) return std::nullopt;
    // Only an escape or a byte past ASCII can make a UTF-16 surrogate's bytes.
    bool may_hold_surrogates = !bytes.ascii || text.find('\\') != std::string_view::npos;
    TextStream input(text);
    const char* read_to = text.data();
    LineCounter lines(text.data(), &read_to);
    JsonTree tree(&lines, stream);
    FastHandler handler(&tree, &input, &read_to, may_hold_surrogates);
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

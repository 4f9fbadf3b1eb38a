// The fast JSON reader: RapidJSON's event parser over the text where it lies, into the same tree
// as the exact reader. Wherever the two could differ it refuses, and the exact reader reads the
// text: every text that is not JSON, a key given twice, nesting past the limit, a number that
// overflows, text past the document.
#if defined(__SSE2__) && !defined(RAPIDJSON_SSE2)
#define RAPIDJSON_SSE2  // whitespace skipped sixteen bytes at a time, within the text
#endif
#include <rapidjson/reader.h>

#include <array>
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

// The bytes a string holds as written: any but its closing quote, a backslash and a control
// character.
constexpr std::array<bool, 256> plain_bytes() {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 256; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return plain;
}
constexpr std::array<bool, 256> kPlain = plain_bytes();

// A string's bytes once unescaped: they lie in the text itself until the string's first escape,
// and from there on apart, in a buffer that the strings of the text share.
struct Unescaped {
    bool apart = false;
    std::string bytes;

    std::string_view of(const char* in_text, rapidjson::SizeType length) const {
        return apart ? std::string_view(bytes.data(), length) : std::string_view(in_text, length);
    }
};

// The text as RapidJSON reads it, where it lies: no byte past its end is read, and the end reads
// as a NUL byte, as a string's terminator would. RapidJSON's in-place parse writes each string's
// bytes back to the stream as it unescapes them: the text itself is never written, as a byte that
// is the one just read needs no writing, and the rest go to the shared buffer.
class TextStream {
  public:
    using Ch = char;

    TextStream(std::string_view text, Unescaped* unescaped)
        : begin_(text.data()),
          at_(text.data()),
          end_(text.data() + text.size()),
          unescaped_(unescaped) {}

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

    // A string's run of bytes that need no unescaping, taken at once: up to its closing quote, a
    // backslash or a control character. While no byte is apart, the bytes written reach to at_.
    void take_plain() {
        const char* plain = at_;
        while (plain != end_ && kPlain[static_cast<unsigned char>(*plain)]) ++plain;
        if (unescaped_->apart) {
            unescaped_->bytes.append(at_, plain);
        } else {
            written_to_ = plain;
        }
        at_ = plain;
    }

    // The parser only reads through the pointer it is given here, and only as far as PutEnd.
    Ch* PutBegin() {
        head_ = written_to_ = at_;
        unescaped_->apart = false;
        return const_cast<Ch*>(at_);
    }
    void Put(Ch c) {
        if (!unescaped_->apart) {
            if (at_ == written_to_ + 1) {
                ++written_to_;
                return;
            }
            unescaped_->apart = true;
            unescaped_->bytes.assign(head_, written_to_);
        }
        unescaped_->bytes.push_back(c);
    }
    std::size_t PutEnd(Ch* head) {
        return unescaped_->apart ? unescaped_->bytes.size()
                                 : static_cast<std::size_t>(written_to_ - head);
    }
    void Flush() {}

  private:
    const char* begin_;
    const char* at_;
    const char* end_;
    Unescaped* unescaped_;
    const char* head_ = nullptr;
    const char* written_to_ = nullptr;
};

class FastHandler {
  public:
    using Ch = char;

    FastHandler(JsonTree* tree, const TextStream* input, const Unescaped* unescaped,
                const char** read_to, bool may_hold_surrogates)
        : tree_(tree),
          input_(input),
          unescaped_(unescaped),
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
    bool String(const char* written, rapidjson::SizeType length, bool) {
        std::string_view value = unescaped_->of(written, length);
        if (may_hold_surrogates_ && !plain_unicode(value)) return false;
        Node* node = add_read_into(Node::Kind::text);
        if (node) node->text.assign(value);
        return done(node);
    }
    bool StartObject() {
        Node* node = add(Node::Kind::table);
        if (node) tree_->open(node);
        return node != nullptr;
    }
    bool Key(const char* written, rapidjson::SizeType length, bool) {
        std::string_view name = unescaped_->of(written, length);
        if (may_hold_surrogates_ && !plain_unicode(name)) return false;
        return tree_->key(name);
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
    static bool plain_unicode(std::string_view value) {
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
    const Unescaped* unescaped_;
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

// An in-place parse of a string's plain bytes takes them all at once.
template <>
template <>
inline void GenericReader<UTF8<>, UTF8<>, CrtAllocator>::ScanCopyUnescapedString(
    ddspulse::program::TextStream& is, ddspulse::program::TextStream&) {
    is.take_plain();
}
}  // namespace rapidjson

namespace ddspulse::program {

std::optional<Document> read_json_fast(std::string_view text, const ItemStream* stream) {
    TextBytes bytes = scanned(text);
    if (bytes.stray_control) return std::nullopt;
    // Only an escape or a byte past ASCII can make a UTF-16 surrogate's bytes.
    bool may_hold_surrogates = !bytes.ascii || text.find('\\') != std::string_view::npos;
    Unescaped unescaped;
    TextStream input(text, &unescaped);
    const char* read_to = text.data();
    LineCounter lines(text.data(), &read_to);
    JsonTree tree(&lines, stream);
    FastHandler handler(&tree, &input, &unescaped, &read_to, may_hold_surrogates);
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

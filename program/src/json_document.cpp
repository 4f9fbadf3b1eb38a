// JSON read by the fast reader, and by nlohmann-json's event parser wherever the fast one
// cannot be sure: the exact reader's refusals, with their lines, are the ones a program's
// author sees.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <iterator>
#include <limits>
#include <optional>
#include <string>

#include "ddspulse/program/read.h"
#include "ddspulse/program/stop.h"
#include "document.h"
#include "json_tree.h"

namespace ddspulse::program {
namespace {

// Walks the text for the parser and leaves where it is, for the lines to be counted only when a
// value is reported.
class TrackingIterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // Both ends of the range get the same read_to; only an increment writes through it, so
    // building or copying an iterator leaves the shared position alone.
    TrackingIterator(const char* at, const char** read_to) : at_(at), read_to_(read_to) {}

    reference operator*() const { return *at_; }
    // After a step the shared position is one past the character last consumed. It goes through a
    // pointer because the parser works on its own copies of the iterator, and the line counter
    // must still see how far they got.
    TrackingIterator& operator++() {
        *read_to_ = ++at_;
        return *this;
    }
    bool operator==(const TrackingIterator& other) const { return at_ == other.at_; }
    bool operator!=(const TrackingIterator& other) const { return at_ != other.at_; }

  private:
    const char* at_;
    const char** read_to_;
};

// The exact reader's events into the tree; its refusals are given with their line.
class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
  public:
    explicit TreeBuilder(JsonTree* tree) : tree_(tree) {}

    bool null() override { return add(Node::Kind::none); }
    // A null node means the tree did not take the value; done() turns that into false, which makes
    // the parser stop. The other value events follow the same pattern.
    bool boolean(bool value) override {
        Node* node = tree_->add(Node::Kind::boolean);
        if (node) node->boolean = value;
        return done(node);
    }
    // The parser reports only numbers written with a minus sign here; the rest come to
    // number_unsigned.
    bool number_integer(number_integer_t value) override {
        Node* node = tree_->add(Node::Kind::whole);
        if (node) node->whole = value;
        return done(node);
    }
    bool number_unsigned(number_unsigned_t value) override {
        // 9223372036854775807 is still a whole number, while 9223372036854775808 becomes a real
        // with its digits in text. Past 18446744073709551615 the parser itself calls number_float.
        if (value > static_cast<number_unsigned_t>(std::numeric_limits<long long>::max())) {
            // Past a whole number's range: kept as a number, and as written for messages.
            Node* node = tree_->add(Node::Kind::real);
            if (node) {
                // The double may round away the last digits, so the text is made from the integer
                // and not from the double.
                node->real = static_cast<double>(value);
                node->text = std::to_string(value);
            }
            return done(node);
        }
        Node* node = tree_->add(Node::Kind::whole);
        if (node) node->whole = static_cast<long long>(value);
        return done(node);
    }
    // The number as written is dropped, so text stays empty for a real that arrives here.
    bool number_float(number_float_t value, const string_t&) override {
        Node* node = tree_->add(Node::Kind::real);
        if (node) node->real = value;
        return done(node);
    }
    // The parser hands over its own buffer and lets it be changed, so the bytes can be moved out
    // instead of copied.
    bool string(string_t& value) override {
        Node* node = tree_->add(Node::Kind::text);
        if (node) node->text = std::move(value);
        return done(node);
    }
    // JSON text has no binary values; the parser's interface requires the method all the same.
    bool binary(binary_t&) override { return add(Node::Kind::other); }
    // A container is only opened here. finished() waits for end_object, after close(), when all
    // its members are in.
    bool start_object(std::size_t) override {
        Node* node = tree_->add(Node::Kind::table);
        if (!node) return false;
        tree_->open(node);
        return true;
    }
    bool key(string_t& name) override { return tree_->key(name); }
    bool end_object() override {
        tree_->close();
        tree_->finished();
        return true;
    }
    bool start_array(std::size_t) override {
        // Asked before add(), since the question is about a list that is not yet in the tree.
        bool streamed = tree_->streams_next_list();
        Node* node = tree_->add(Node::Kind::list);
        if (!node) return false;
        tree_->open(node);
        if (streamed) tree_->stream_list(node);
        return true;
    }
    bool end_array() override {
        tree_->close();
        tree_->finished();
        return true;
    }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& error) override {
        // "[json.exception.parse_error.101] parse error at line 3, column 7: syntax error ...":
        // the line is given by this reader, the rest is kept.
        std::string what = error.what();
        std::size_t start = what.find("] ");
        what = start == std::string::npos ? what : what.substr(start + 2);
        // True only when the text starts with these words. A number overflow such as 1e999 is
        // reported without a position, so its message stays whole after the bracket is cut.
        if (what.rfind("parse error", 0) == 0) {
            std::size_t colon = what.find(": ");
            if (colon != std::string::npos) what = what.substr(colon + 2);
        }
        tree_->fail(what);
        return false;
    }

  private:
    bool add(Node::Kind kind) { return done(tree_->add(kind)); }
    bool done(Node* node) {
        if (node) tree_->finished();
        return node != nullptr;
    }

    JsonTree* tree_;
};

}  // namespace

Problem nested_too_deep(int line, const char* format) {
    // Compared as a std::string, because == on two char pointers would compare addresses. Any
    // format but "JSON" gets the TOML wording.
    std::string levels = std::string(format) == "JSON"
                             ? "arrays and objects inside each other"
                             : "lists, tables and the parts of dotted keys and table headers "
                               "inside each other";
    return {line, format, "",
            "values nested more than " + std::to_string(kMostNesting) + " deep (" + levels +
                "): a program needs no more than 4"};
}

Document read_json_exactly(std::string_view text, const ItemStream* stream) {
    // Shared by the iterators and the line counter, so it must outlive them all.
    const char* read_to = text.data();
    TrackingIterator first(text.data(), &read_to);
    TrackingIterator last(text.data() + text.size(), &read_to);
    LineCounter lines(text.data(), &read_to);
    JsonTree tree(&lines, stream);
    TreeBuilder builder(&tree);
    // The result is not needed: a refusal is already in the tree through fail(), and take() brings
    // it out. By default the parser also refuses text after the document.
    nlohmann::json::sax_parse(first, last, &builder);
    return tree.take();
}

Document read_json_document(std::string_view text, const ItemStream* stream) {
    if (stream && stop_requested()) {
        Document stopped;
        stopped.stopped = stop_requested();
        return stopped;
    }
    // An empty result means the text is read again from its start, even if the stream has already
    // been given items. A document stopped by a signal is a result, so it is returned without a
    // second reading.
    if (std::optional<Document> fast = read_json_fast(text, stream)) return std::move(*fast);
    return read_json_exactly(text, stream);
}

}  // namespace ddspulse::program

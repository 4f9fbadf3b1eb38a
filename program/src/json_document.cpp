// JSON through nlohmann-json's event parser, so that each value keeps its line.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <unordered_set>

#include "ddspulse/program/read.h"
#include "ddspulse/program/stop.h"
#include "document.h"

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

    TrackingIterator(const char* at, const char** read_to) : at_(at), read_to_(read_to) {}

    reference operator*() const { return *at_; }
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

// The line of the character before the last one the parser read: the parser reads one
// character past a number before it reports it.
class LineCounter {
  public:
    LineCounter(const char* text, const char* const* read_to)
        : counted_to_(text), read_to_(read_to) {}

    int line() {
        const char* last = *read_to_ - 1;
        if (last > counted_to_) {
            line_ += static_cast<int>(std::count(counted_to_, last, '\n'));
            counted_to_ = last;
        }
        return line_;
    }

  private:
    const char* counted_to_;
    const char* const* read_to_;
    int line_ = 1;
};

// Builds the tree from the parser's events; a key written twice in one object is refused.
class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
  public:
    // An instruction's fields: room for them from the start spares the moves of growing.
    static constexpr std::size_t kUsualMembers = 10;

    TreeBuilder(LineCounter* lines, const ItemStream* stream) : lines_(lines), stream_(stream) {}

    Document take() {
        if (document_.stopped) {
            document_.root = Node{};
            document_.problems.clear();
        }
        return std::move(document_);
    }

    bool null() override { return add(Node::Kind::none) && finished(); }
    bool boolean(bool value) override {
        Node* node = add(Node::Kind::boolean);
        if (node) node->boolean = value;
        return node && finished();
    }
    bool number_integer(number_integer_t value) override {
        Node* node = add(Node::Kind::whole);
        if (node) node->whole = value;
        return node && finished();
    }
    bool number_unsigned(number_unsigned_t value) override {
        if (value > static_cast<number_unsigned_t>(std::numeric_limits<long long>::max())) {
            // Past a whole number's range: kept as a number, and as written for messages.
            Node* node = add(Node::Kind::real);
            if (node) {
                node->real = static_cast<double>(value);
                node->text = std::to_string(value);
            }
            return node && finished();
        }
        Node* node = add(Node::Kind::whole);
        if (node) node->whole = static_cast<long long>(value);
        return node && finished();
    }
    bool number_float(number_float_t value, const string_t&) override {
        Node* node = add(Node::Kind::real);
        if (node) node->real = value;
        return node && finished();
    }
    bool string(string_t& value) override {
        Node* node = add(Node::Kind::text);
        if (node) node->text = std::move(value);
        return node && finished();
    }
    bool binary(binary_t&) override { return add(Node::Kind::other) && finished(); }
    bool start_object(std::size_t) override {
        Node* node = add(Node::Kind::table);
        if (!node) return false;
        open(node);
        node->members.reserve(kUsualMembers);
        return true;
    }
    bool key(string_t& name) override {
        Node& table = *open_.back();
        if (given_before(table, name)) {
            fail("\"" + name + "\" appears twice in one object: each key may be given once");
            return false;
        }
        table.members.push_back({std::move(name), Node{}});
        return true;
    }
    bool end_object() override {
        close();
        return finished();
    }
    bool start_array(std::size_t) override {
        bool streamed = stream_ && open_.size() == 1 && open_[0]->kind == Node::Kind::table &&
                        stream_->key == open_[0]->members.back().key;
        Node* node = add(Node::Kind::list);
        if (!node) return false;
        open(node);
        if (streamed) streamed_list_ = node;
        return true;
    }
    bool end_array() override {
        close();
        return finished();
    }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& error) override {
        // "[json.exception.parse_error.101] parse error at line 3, column 7: syntax error ...":
        // the line is given by this reader, the rest is kept.
        std::string what = error.what();
        std::size_t start = what.find("] ");
        what = start == std::string::npos ? what : what.substr(start + 2);
        if (what.rfind("parse error", 0) == 0) {
            std::size_t colon = what.find(": ");
            if (colon != std::string::npos) what = what.substr(colon + 2);
        }
        fail(what);
        return false;
    }

  private:
    // Whether the open table has the key already: its members are searched while they are
    // few, and a set of its keys is kept past that, so that an object of 10^5 keys, or 10^5
    // such objects, is read in linear time.
    static constexpr std::size_t kKeysSearched = 32;
    bool given_before(const Node& table, const std::string& name) {
        if (table.members.size() < kKeysSearched) {
            return std::any_of(table.members.begin(), table.members.end(),
                               [&name](const Member& m) { return m.key == name; });
        }
        std::unique_ptr<Keys>& keys = key_sets_.back();
        if (!keys) {
            keys = std::make_unique<Keys>();
            for (const Member& m : table.members) keys->insert(m.key);
        }
        return !keys->insert(name).second;
    }

    void open(Node* node) {
        open_.push_back(node);
        key_sets_.emplace_back();
    }
    void close() {
        open_.pop_back();
        key_sets_.pop_back();
    }

    // The new value goes into the open list, under the open table's last key, or at the top;
    // nullptr, with the problem reported, when it would lie too deep.
    Node* add(Node::Kind kind) {
        if (stream_ && (document_.stopped = poll_stop_()) != 0) return nullptr;
        if (open_.size() > static_cast<std::size_t>(kMostNesting)) {
            document_.root = Node{};
            document_.problems.push_back(nested_too_deep(lines_->line(), "JSON"));
            return nullptr;
        }
        Node* node = &document_.root;
        if (!open_.empty()) {
            Node& parent = *open_.back();
            if (parent.kind == Node::Kind::list) {
                parent.items.emplace_back();
                node = &parent.items.back();
            } else {
                node = &parent.members.back().value;
            }
        }
        node->kind = kind;
        node->line = lines_->line();
        if (kind == Node::Kind::other) node->text = "binary data";
        return node;
    }

    // A value is complete: an item of the streamed list is handed over and dropped.
    bool finished() {
        if (streamed_list_ && !open_.empty() && open_.back() == streamed_list_) {
            stream_->take(streamed_list_->items.back(), streamed_items_++);
            streamed_list_->items.pop_back();
        }
        return true;
    }

    void fail(std::string why) {
        document_.root = Node{};
        document_.problems.push_back({lines_->line(), "JSON", "", std::move(why)});
    }

    LineCounter* lines_;
    const ItemStream* stream_;
    StopPoll poll_stop_;
    Node* streamed_list_ = nullptr;
    std::size_t streamed_items_ = 0;
    Document document_;
    using Keys = std::unordered_set<std::string>;
    std::vector<Node*> open_;
    std::vector<std::unique_ptr<Keys>> key_sets_;  // one for each open table or list, or null
};

}  // namespace

Problem nested_too_deep(int line, const char* format) {
    std::string levels = std::string(format) == "JSON"
                             ? "arrays and objects inside each other"
                             : "lists, tables and the parts of dotted keys and table headers "
                               "inside each other";
    return {line, format, "",
            "values nested more than " + std::to_string(kMostNesting) + " deep (" + levels +
                "): a program needs no more than 4"};
}

Document read_json_document(std::string_view text, const ItemStream* stream) {
    const char* read_to = text.data();
    TrackingIterator first(text.data(), &read_to);
    TrackingIterator last(text.data() + text.size(), &read_to);
    LineCounter lines(text.data(), &read_to);
    if (stream && stop_requested()) {
        Document stopped;
        stopped.stopped = stop_requested();
        return stopped;
    }
    TreeBuilder builder(&lines, stream);
    nlohmann::json::sax_parse(first, last, &builder);
    return builder.take();
}

}  // namespace ddspulse::program

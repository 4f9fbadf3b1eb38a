// The JSON tree from a parser's events, for both JSON readers.
#include "json_tree.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "ddspulse/program/read.h"

namespace ddspulse::program {
namespace {

// The longest text a string holds within itself, with no memory of its own.
std::size_t string_own_room() {
    static const std::size_t room = std::string().capacity();
    return room;
}

// The line feeds in [from, to), eight bytes at a time: a byte of `zero` has its high bit set
// where the word had a line feed, and the product adds those bits up in its top byte.
int line_feeds(const char* from, const char* to) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kLowBits = 0x7f7f7f7f7f7f7f7fu;
    int count = 0;
    for (; to - from >= 8; from += 8) {
        std::uint64_t word;
        std::memcpy(&word, from, 8);
        std::uint64_t cleared = word ^ (kOnes * '\n');
        std::uint64_t zero = ~(((cleared & kLowBits) + kLowBits) | cleared) & ~kLowBits;
        count += static_cast<int>(((zero >> 7) * kOnes) >> 56);
    }
    for (; from < to; ++from) count += *from == '\n';
    return count;
}

}  // namespace

int LineCounter::line() {
    const char* last = *read_to_ - 1;
    if (last <= counted_to_) return line_;
    // Values mostly lie a few bytes apart: a short stretch is counted a word at a time, and only
    // a long one with memchr.
    constexpr std::ptrdiff_t kShortStretch = 64;
    if (last - counted_to_ < kShortStretch) {
        line_ += line_feeds(counted_to_, last);
        counted_to_ = last;
        return line_;
    }
    while (const void* newline =
               std::memchr(counted_to_, '\n', static_cast<std::size_t>(last - counted_to_))) {
        ++line_;
        counted_to_ = static_cast<const char*>(newline) + 1;
    }
    counted_to_ = last;
    return line_;
}

Document JsonTree::take() {
    if (document_.stopped) {
        document_.root = Node{};
        document_.problems.clear();
    }
    return std::move(document_);
}

bool JsonTree::key(std::string_view name) {
    Node& table = *open_.back();
    if (given_before(table, name)) {
        fail("\"" + std::string(name) +
             "\" appears twice in one object: each key may be given once");
        return false;
    }
    table.members.push_back({recycled_text(name), Node{}});
    return true;
}

// A text short enough for a string's own room needs no memory of its own.
std::string JsonTree::recycled_text(std::string_view text) {
    if (text.size() <= string_own_room() || spare_texts_.empty()) return std::string(text);
    std::string kept = std::move(spare_texts_.back());
    spare_texts_.pop_back();
    kept.assign(text);
    return kept;
}

bool JsonTree::streams_next_list() const {
    return stream_ && open_.size() == 1 && open_[0]->kind == Node::Kind::table &&
           stream_->key == open_[0]->members.back().key;
}

// Whether the open table has the key already: its members are searched while they are few, and
// a set of its keys is kept past that, so that an object of 10^5 keys, or 10^5 such objects, is
// read in linear time.
bool JsonTree::given_before(const Node& table, std::string_view name) {
    constexpr std::size_t kKeysSearched = 32;
    if (table.members.size() < kKeysSearched) {
        return std::any_of(table.members.begin(), table.members.end(),
                           [&name](const Member& m) { return m.key == name; });
    }
    std::unique_ptr<Keys>& keys = key_sets_.back();
    if (!keys) {
        keys = std::make_unique<Keys>();
        for (const Member& m : table.members) keys->insert(m.key);
    }
    return !keys->insert(std::string(name)).second;
}

// The streamed list is the innermost open value: a value added now is one of its items.
bool JsonTree::in_streamed_list() const {
    return streamed_list_ && !open_.empty() && open_.back() == streamed_list_;
}

void JsonTree::open(Node* node) {
    if (node->kind == Node::Kind::table) {
        if (in_streamed_list()) node->members.swap(spare_members_);
        node->members.reserve(kUsualMembers);
    }
    open_.push_back(node);
    key_sets_.emplace_back();
}

void JsonTree::close() {
    open_.pop_back();
    key_sets_.pop_back();
}

// The new value goes into the open list, under the open table's last key, or at the top.
Node* JsonTree::add(Node::Kind kind) {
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

void JsonTree::finished() {
    if (in_streamed_list()) {
        Node& item = streamed_list_->items.back();
        stream_->take(item, streamed_items_++);
        recycle(item);
        streamed_list_->items.pop_back();
    }
}

// Only the item's own keys are kept, as many as it had: what lies deeper is freed with it.
void JsonTree::recycle(Node& item) {
    if (item.kind != Node::Kind::table) return;
    for (Member& m : item.members) {
        if (m.key.capacity() > string_own_room()) spare_texts_.push_back(std::move(m.key));
    }
    item.members.clear();
    spare_members_.swap(item.members);
}

void JsonTree::fail(std::string why) {
    document_.root = Node{};
    document_.problems.push_back({lines_->line(), "JSON", "", std::move(why)});
}

}  // namespace ddspulse::program

// The tree of a JSON text, built from a parser's events by either JSON reader: each value with
// its line, a key given twice in one object refused, nesting past kMostNesting refused, and the
// items of a streamed list handed over as they are read.
#ifndef DDSPULSE_PROGRAM_JSON_TREE_H
#define DDSPULSE_PROGRAM_JSON_TREE_H

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ddspulse/program/stop.h"
#include "document.h"

namespace ddspulse::program {

// The line of the character before `*read_to`: the last one the parser read when it reports a
// value. Lines are counted only as far as a value is reported.
class LineCounter {
  public:
    LineCounter(const char* text, const char* const* read_to)
        : counted_to_(text), read_to_(read_to) {}

    int line();

  private:
    const char* counted_to_;
    const char* const* read_to_;
    int line_ = 1;
};

class JsonTree {
  public:
    // An instruction's fields: room for them from the start spares the moves of growing.
    static constexpr std::size_t kUsualMembers = 10;

    JsonTree(LineCounter* lines, const ItemStream* stream) : lines_(lines), stream_(stream) {}

    // The new value, at the place the open containers give it; nullptr, with the reason in
    // the document, when it lies too deep or a stop was asked for.
    Node* add(Node::Kind kind);
    // A container just added is open until close(); its values go into it.
    void open(Node* node);
    void close();
    // The open object's next key; false, with the problem, when the object has it already.
    bool key(std::string_view name);
    // A new list is the streamed one: the top object's value under the stream's key.
    bool streams_next_list() const;
    void stream_list(Node* node) { streamed_list_ = node; }
    // A value is complete: an item of the streamed list is handed over and dropped.
    void finished();
    // The text is not JSON, for `why`, at the line read to.
    void fail(std::string why);

    bool refused() const { return !document_.problems.empty() || document_.stopped; }
    Document take();

  private:
    bool given_before(const Node& table, std::string_view name);
    bool in_streamed_list() const;
    void recycle(Node& item);
    std::string recycled_text(std::string_view text);

    LineCounter* lines_;
    const ItemStream* stream_;
    StopPoll poll_stop_;
    Node* streamed_list_ = nullptr;
    std::size_t streamed_items_ = 0;
    Document document_;
    using Keys = std::unordered_set<std::string>;
    std::vector<Node*> open_;
    std::vector<std::unique_ptr<Keys>> key_sets_;  // one for each open table or list, or null
    // What a streamed item handed over leaves for the next one: its members' room, and their
    // keys' strings, whose room the next item's keys take over.
    std::vector<Member> spare_members_;
    std::vector<std::string> spare_texts_;
};

// Each returns the document, or one that says why the text is not JSON. The exact reader's
// refusals are the ones a program's author sees. The fast one refuses, without a reason, where
// it cannot be sure to read the text as the exact one does; it is then read by the exact one.
Document read_json_exactly(std::string_view text, const ItemStream* stream);
// Nothing when the text is to be read by the exact reader; a stop asked for while reading is
// the document returned, stopped.
std::optional<Document> read_json_fast(std::string_view text, const ItemStream* stream);

}  // namespace ddspulse::program

#endif

// A program file read into one tree, whichever of its two formats it was written in, with the
// line of every value, so that the schema is read once for both.
#ifndef DDSPULSE_PROGRAM_DOCUMENT_H
#define DDSPULSE_PROGRAM_DOCUMENT_H

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ddspulse/program/problem.h"

namespace ddspulse::program {

struct Member;

struct Node {
    enum class Kind { table, list, text, whole, real, boolean, none, other };
    Kind kind = Kind::none;
    int line = 0;
    long long whole = 0;
    double real = 0.0;
    bool boolean = false;
    bool hex = false;             // a whole number written in hex
    std::string text;             // a text value; for `other`, what the value was; for a
                                  // `real`, when not empty, the number as written
    std::vector<Member> members;  // a table's keys, in the order written
    std::vector<Node> items;      // a list's items
};

struct Member {
    std::string key;
    Node value;
};

struct Document {
    Node root;
    std::vector<Problem> problems;  // the text is not in the format at all; root is then empty
    int stopped = 0;  // the signal of a stop request that ended the reading; nothing else is
                      // then known
};

// Takes each item of the top-level list `key` as soon as it is read, with its index; the item
// is then dropped, so that a long list (the instructions) never stands in memory whole. An item
// 0 begins the list anew: a text that one reader leaves is read again by another.
struct ItemStream {
    const char* key;
    std::function<void(const Node& item, std::size_t index)> take;
};

// The problem of a value nested deeper than kMostNesting, at `line`, in `format` ("TOML" or
// "JSON").
Problem nested_too_deep(int line, const char* format);

// With a stream (a program is read), a stop request (stop.h) ends the reading (Document::
// stopped).
Document read_json_document(std::string_view text, const ItemStream* stream = nullptr);
Document read_toml_document(std::string_view text, const ItemStream* stream = nullptr);

}  // namespace ddspulse::program

#endif

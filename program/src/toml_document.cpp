// TOML through toml++, turned into the same tree as JSON.
#include <toml++/toml.h>

#include <cmath>
#include <sstream>

#include "ddspulse/program/read.h"
#include "ddspulse/program/stop.h"
#include "document.h"
#include "toml_nesting.h"

namespace ddspulse::program {
namespace {

int line_of(const toml::node& node) {
    return static_cast<int>(node.source().begin.line);
}

Node convert(const toml::node& from);

Node with_kind(Node::Kind kind, const toml::node& from) {
    Node node;
    node.kind = kind;
    node.line = line_of(from);
    return node;
}

Node convert_table(const toml::table& table) {
    Node node = with_kind(Node::Kind::table, table);
    node.members.reserve(table.size());
    for (const auto& [key, value] : table) {
        node.members.push_back({std::string(key.str()), convert(value)});
    }
    return node;
}

// The top level, with the streamed list's items handed over one by one; a stop request ends
// the walk (0 is returned when there was none).
int convert_top(const toml::table& table, const ItemStream* stream, Node& node) {
    node = with_kind(Node::Kind::table, table);
    node.line = 0;
    StopPoll poll_stop;
    for (const auto& [key, value] : table) {
        const toml::array* list = value.as_array();
        if (!stream || !list || key.str() != stream->key) {
            node.members.push_back({std::string(key.str()), convert(value)});
            continue;
        }
        node.members.push_back({std::string(key.str()), with_kind(Node::Kind::list, *list)});
        for (std::size_t k = 0; k < list->size(); ++k) {
            if (int stopped = poll_stop()) return stopped;
            stream->take(convert((*list)[k]), k);
        }
    }
    return 0;
}

Document stopped_by(int signal_number) {
    Document stopped;
    stopped.stopped = signal_number;
    return stopped;
}

Node convert_list(const toml::array& list) {
    Node node = with_kind(Node::Kind::list, list);
    node.items.reserve(list.size());
    for (const toml::node& item : list) node.items.push_back(convert(item));
    return node;
}

Node convert(const toml::node& from) {
    if (const auto* table = from.as_table()) return convert_table(*table);
    if (const auto* list = from.as_array()) return convert_list(*list);
    Node node;
    node.line = line_of(from);
    if (const auto* whole = from.as_integer()) {
        node.kind = Node::Kind::whole;
        node.whole = whole->get();
        node.hex =
            (whole->flags() & toml::value_flags::format_as_hexadecimal) != toml::value_flags::none;
    } else if (const auto* real = from.as_floating_point()) {
        node.kind = Node::Kind::real;
        node.real = real->get();
    } else if (const auto* text = from.as_string()) {
        node.kind = Node::Kind::text;
        node.text = text->get();
    } else if (const auto* boolean = from.as_boolean()) {
        node.kind = Node::Kind::boolean;
        node.boolean = boolean->get();
    } else {
        node.kind = Node::Kind::other;
        node.text = "a date or time";
    }
    return node;
}

}  // namespace

Document read_toml_document(std::string_view text, const ItemStream* stream) {
    // toml++ parses the whole text in one call: a stop is looked for before and after it, and
    // in the walk of what it built.
    Document document;
    if (stream && stop_requested()) return stopped_by(stop_requested());
    if (auto line = line_nested_deeper_than(text, kMostNesting)) {
        document.problems.push_back(nested_too_deep(*line, "TOML"));
        return document;
    }
    try {
        toml::table table = toml::parse(text);
        if (stream && stop_requested()) return stopped_by(stop_requested());
        if (int stopped = convert_top(table, stream, document.root)) return stopped_by(stopped);
    } catch (const toml::parse_error& error) {
        int line = static_cast<int>(error.source().begin.line);
        document.problems.push_back({line, "TOML", "", std::string(error.description())});
    }
    return document;
}

}  // namespace ddspulse::program

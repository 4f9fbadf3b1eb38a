// TOML through toml++, turned into the same tree as JSON.
//
// toml++'s document of a long program is many times the file's size, nearly all of it the run
// of [[instructions]] tables. So the run is parsed a few hundred tables at a time, each piece's
// document dropped as soon as its items are taken, and the rest of the file apart from it, with
// the run's lines left empty so that every line keeps its number. A file whose pieces might not
// mean what the whole does (the key written anywhere else), or that fails in any piece, is
// parsed whole: the whole text alone gives toml++'s own message and line.
#include <toml++/toml.h>

#include <algorithm>
#include <optional>
#include <string>

#include "ddspulse/program/read.h"
#include "ddspulse/program/stop.h"
#include "document.h"
#include "toml_nesting.h"

namespace ddspulse::program {
namespace {

constexpr std::size_t kTablesPerPiece = 256;

// Our tree of a toml++ document parsed from a piece of the text that starts at line
// line_offset + 1.
class Converter {
  public:
    explicit Converter(int line_offset = 0) : line_offset_(line_offset) {}

    Node convert(const toml::node& from) const {
        if (const auto* table = from.as_table()) return convert_table(*table);
        if (const auto* list = from.as_array()) return convert_list(*list);
        Node node;
        node.line = line_of(from);
        if (const auto* whole = from.as_integer()) {
            node.kind = Node::Kind::whole;
            node.whole = whole->get();
            node.hex = (whole->flags() & toml::value_flags::format_as_hexadecimal) !=
                       toml::value_flags::none;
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

    Node with_kind(Node::Kind kind, const toml::node& from) const {
        Node node;
        node.kind = kind;
        node.line = line_of(from);
        return node;
    }

  private:
    int line_of(const toml::node& node) const {
        return static_cast<int>(node.source().begin.line) + line_offset_;
    }

    Node convert_table(const toml::table& table) const {
        Node node = with_kind(Node::Kind::table, table);
        node.members.reserve(table.size());
        for (const auto& [key, value] : table) {
            node.members.push_back({std::string(key.str()), convert(value)});
        }
        return node;
    }

    Node convert_list(const toml::array& list) const {
        Node node = with_kind(Node::Kind::list, list);
        node.items.reserve(list.size());
        for (const toml::node& item : list) node.items.push_back(convert(item));
        return node;
    }

    int line_offset_;
};

Document stopped_by(int signal_number) {
    Document stopped;
    stopped.stopped = signal_number;
    return stopped;
}

// Hands the list's items over one by one, numbered from `first`, past the `skipped` first; a stop
// request ends it (0 is returned when there was none).
int take_items(const toml::array& list, const Converter& converter, const ItemStream& stream,
               StopPoll& poll_stop, std::size_t first, std::size_t skipped = 0) {
    for (std::size_t k = skipped; k < list.size(); ++k) {
        if (int stopped = poll_stop()) return stopped;
        stream.take(converter.convert(list[k]), first + k);
    }
    return 0;
}

// The top level of the whole document, with the streamed list's items from `skipped` on handed
// over (those before were taken from the pieces already).
int convert_whole(const toml::table& table, const ItemStream* stream, std::size_t skipped,
                  Node& node) {
    Converter converter;
    node = converter.with_kind(Node::Kind::table, table);
    node.line = 0;
    for (const auto& [key, value] : table) {
        const toml::array* list = value.as_array();
        if (!stream || !list || key.str() != stream->key) {
            node.members.push_back({std::string(key.str()), converter.convert(value)});
            continue;
        }
        node.members.push_back(
            {std::string(key.str()), converter.with_kind(Node::Kind::list, *list)});
        StopPoll poll_stop;
        if (int stopped = take_items(*list, converter, *stream, poll_stop, 0, skipped)) {
            return stopped;
        }
    }
    return 0;
}

Document read_whole(std::string_view text, const ItemStream* stream, std::size_t skipped) {
    Document document;
    try {
        toml::table table = toml::parse(text);
        if (stream && stop_requested()) return stopped_by(stop_requested());
        if (int stopped = convert_whole(table, stream, skipped, document.root)) {
            return stopped_by(stopped);
        }
    } catch (const toml::parse_error& error) {
        int line = static_cast<int>(error.source().begin.line);
        document.problems.push_back({line, "TOML", "", std::string(error.description())});
    }
    return document;
}

std::optional<toml::table> parsed(std::string_view text) {
    try {
        return toml::parse(text);
    } catch (const toml::parse_error&) {
        return std::nullopt;
    }
}

// The text without the run: its lines left empty.
std::string without_run(std::string_view text, const TableRun& run) {
    const TableRun::Start& first = run.tables.front();
    std::string rest(text.substr(0, first.at));
    rest.append(static_cast<std::size_t>(run.end.line - first.line), '\n');
    rest.append(text.substr(run.end.at));
    return rest;
}

// The run read a piece at a time.
class PieceReader {
  public:
    PieceReader(std::string_view text, const TableRun& run, const ItemStream& stream)
        : text_(text), run_(run), stream_(stream) {}

    // Every piece in turn, until one is not what it is in the whole text (failed: the whole
    // text must be parsed, past the items taken) or a stop is requested. A stop is looked for
    // before each piece's parse and after the last, as before and after a whole text's parse.
    void read() {
        for (std::size_t first = 0; first < run_.tables.size(); first += kTablesPerPiece) {
            if ((stopped_ = stop_requested()) != 0) return;
            if (!read_piece(first) || stopped_) return;
        }
        stopped_ = stop_requested();
    }

    std::size_t taken() const { return taken_; }
    int stopped() const { return stopped_; }
    bool failed() const { return failed_; }
    Node list() { return std::move(list_); }

  private:
    // The tables [first, first + kTablesPerPiece) as one text, parsed on its own.
    bool read_piece(std::size_t first) {
        std::size_t last = std::min(first + kTablesPerPiece, run_.tables.size());
        const TableRun::Start& start = run_.tables[first];
        std::size_t end = last < run_.tables.size() ? run_.tables[last].at : run_.end.at;
        std::optional<toml::table> piece = parsed(text_.substr(start.at, end - start.at));
        const toml::array* list = piece ? lone_list(*piece, last - first) : nullptr;
        if (!list) {
            failed_ = true;
            return false;
        }
        Converter converter(start.line - 1);
        if (first == 0) list_ = converter.with_kind(Node::Kind::list, *list);
        stopped_ = take_items(*list, converter, stream_, poll_stop_, first);
        taken_ = last;
        return true;
    }

    // The piece's list of `count` tables when it holds that and nothing else.
    const toml::array* lone_list(const toml::table& piece, std::size_t count) const {
        if (piece.size() != 1) return nullptr;
        const toml::array* list = piece.get_as<toml::array>(stream_.key);
        if (!list || list->size() != count || !list->is_array_of_tables()) return nullptr;
        return list;
    }

    std::string_view text_;
    const TableRun& run_;
    const ItemStream& stream_;
    StopPoll poll_stop_;  // one for the whole run: a piece is fewer items than it counts
    std::size_t taken_ = 0;
    int stopped_ = 0;
    bool failed_ = false;
    Node list_;
};

// The rest of the file's top level, with the list placed among its keys in the order the
// whole document would give them.
Node top_level(const toml::table& rest, std::string_view key, Node list) {
    Converter converter;
    Node node = converter.with_kind(Node::Kind::table, rest);
    node.line = 0;
    node.members.reserve(rest.size() + 1);
    bool placed = false;
    for (const auto& [name, value] : rest) {
        if (!placed && name.str() > key) {
            node.members.push_back({std::string(key), std::move(list)});
            placed = true;
        }
        node.members.push_back({std::string(name.str()), converter.convert(value)});
    }
    if (!placed) node.members.push_back({std::string(key), std::move(list)});
    return node;
}

// The document read in pieces; nullopt when it must be parsed whole, after `skipped` items
// were taken.
std::optional<Document> read_in_pieces(std::string_view text, const TableRun& run,
                                       const ItemStream& stream, std::size_t& skipped) {
    std::optional<toml::table> rest = parsed(without_run(text, run));
    if (!rest || rest->contains(stream.key)) return std::nullopt;
    PieceReader pieces(text, run, stream);
    pieces.read();
    if (pieces.stopped()) return stopped_by(pieces.stopped());
    if (pieces.failed()) {
        skipped = pieces.taken();
        return std::nullopt;
    }
    Document document;
    document.root = top_level(*rest, stream.key, pieces.list());
    return document;
}

}  // namespace

Document read_toml_document(std::string_view text, const ItemStream* stream) {
    // toml++ parses a text in one call: a stop is looked for before and after each, and in the
    // walk of what it built.
    if (stream && stop_requested()) return stopped_by(stop_requested());
    TomlOutline outline = outline_toml(text, kMostNesting, stream ? stream->key : "");
    if (outline.too_deep) {
        Document document;
        document.problems.push_back(nested_too_deep(*outline.too_deep, "TOML"));
        return document;
    }
    std::size_t skipped = 0;
    if (stream && !outline.run.tables.empty()) {
        if (auto document = read_in_pieces(text, outline.run, *stream, skipped)) return *document;
    }
    return read_whole(text, stream, skipped);
}

}  // namespace ddspulse::program

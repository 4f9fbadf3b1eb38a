/*
 * Reads typed values out of one parsed table and records a problem for a member that is missing or
 * of the wrong kind. The typed getters all end in value(), which notes the key as asked for and
 * marks the member it finds. finish() relies on those notes to report the members nobody asked
 * for, so it must come after the last getter. The reader holds references to the table and the
 * problem list and bare pointers to the keys, so these must outlive it.
 */
#include "node_reader.h"

#include <algorithm>
#include <string_view>

#include "value_text.h"

namespace ddspulse::program {

std::string describe(const Node& node) {
    switch (node.kind) {
        case Node::Kind::table:
            return "a table";
        case Node::Kind::list:
            return "a list";
        case Node::Kind::text:
            return quoted_short(node.text);
        case Node::Kind::whole:
            // A negative number stays decimal even if hex is set: cast to unsigned, -1 would show
            // as sixteen f digits.
            return node.hex && node.whole >= 0
                       ? hex_text(static_cast<unsigned long long>(node.whole), 1)
                       : std::to_string(node.whole);
        case Node::Kind::real:
            // The text kept with the number is preferred; the number is formatted only when there
            // is none.
            return node.text.empty() ? shortest(node.real) : node.text;
        case Node::Kind::boolean:
            return node.boolean ? "true" : "false";
        case Node::Kind::none:
            return "null";
        case Node::Kind::other:
            return node.text;
    }
    return "?";
}

TableReader::TableReader(const Node& table, std::string where, Problems& problems)
    : table_(table), where_(std::move(where)), problems_(problems) {
    asked_.reserve(kMarkedMembers / 4);
}

namespace {

// A key as the file would have to spell it: bare when it can be, else quoted, so that an empty
// key or one of blanks and dots still shows in a message; a long one quoted and cut short.
std::string key_text(const char* key) {
    bool bare = *key != '\0';
    std::size_t size = 0;
    for (const char* p = key; *p != '\0'; ++p, ++size) {
        char c = *p;
        bare = bare && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-');
    }
    return bare && size <= kNameBytesShown ? std::string(key) : quoted_short(key);
}

}  // namespace

// At the top level there is no prefix and no dot; with where_ "board", the key clock_mhz gives
// "board.clock_mhz".
std::string TableReader::place(const char* key) const {
    return where_.empty() ? key_text(key) : where_ + "." + key_text(key);
}

void TableReader::wrong(const Node& node, const std::string& where, const std::string& expected) {
    problems_.errors.push_back({node.line, where, describe(node), "expected " + expected});
}

// An absent key has no line of its own, so the message points at the line of the table.
void TableReader::missing(const char* key, const char* expected) {
    problems_.errors.push_back(
        {table_.line, place(key), "missing", std::string("expected ") + expected});
}

// Keys are mostly written in the order they are asked for: the search starts after the last
// key found.
const Node* TableReader::value(const char* key) {
    // Noted before the search, so that a key that is absent still appears in finish()'s list of
    // known keys.
    asked_.push_back(key);
    std::string_view wanted(key);
    std::size_t count = table_.members.size();
    for (std::size_t n = 0; n < count; ++n) {
        // Wraps round, so keys in another order, or asked for twice, are still found. With members
        // a, b, c and b found last, next_ is 2: asking for a tries c, then a. An empty table never
        // reaches the division by count.
        std::size_t k = (next_ + n) % count;
        if (table_.members[k].key == wanted) {
            mark_used(k);
            next_ = k + 1;
            return &table_.members[k].value;
        }
    }
    return nullptr;
}

void TableReader::mark_used(std::size_t member) {
    // A shift by 64 or more is undefined, so later members get no mark and used() compares their
    // names instead.
    if (member < kMarkedMembers) used_ |= std::uint64_t{1} << member;
}

bool TableReader::used(std::size_t member) const {
    if (member < kMarkedMembers) return (used_ >> member) & 1u;
    const std::string& key = table_.members[member].key;
    return std::any_of(asked_.begin(), asked_.end(), [&key](const char* k) { return key == k; });
}

// Null means absent or of the wrong kind. A wrong kind is reported even when the key is optional;
// absence only when it is required.
const Node* TableReader::kind_of(const char* key, Node::Kind kind, bool required,
                                 const char* expected) {
    const Node* node = value(key);
    if (!node) {
        if (required) missing(key, expected);
        return nullptr;
    }
    if (node->kind != kind) {
        wrong(*node, place(key), expected);
        return nullptr;
    }
    return node;
}

std::optional<Located<double>> TableReader::real(const char* key, bool required) {
    const Node* node = value(key);
    if (!node) {
        if (required) missing(key, "a number");
        return std::nullopt;
    }
    // A whole number also passes, so 100 reads as 100.0; this is why kind_of(), which accepts a
    // single kind, is not used here.
    if (node->kind == Node::Kind::whole) {
        return Located<double>{static_cast<double>(node->whole), node->line};
    }
    if (node->kind != Node::Kind::real) {
        wrong(*node, place(key), "a number");
        return std::nullopt;
    }
    return Located<double>{node->real, node->line};
}

std::optional<Located<long long>> TableReader::whole(const char* key, bool required) {
    const Node* node = kind_of(key, Node::Kind::whole, required, "a whole number");
    if (!node) return std::nullopt;
    return Located<long long>{node->whole, node->line};
}

std::optional<Located<std::string>> TableReader::text(const char* key, bool required) {
    const Node* node = kind_of(key, Node::Kind::text, required, "a text in quotes");
    if (!node) return std::nullopt;
    return Located<std::string>{node->text, node->line};
}

std::optional<Located<bool>> TableReader::boolean(const char* key, bool required) {
    const Node* node = kind_of(key, Node::Kind::boolean, required, "true or false");
    if (!node) return std::nullopt;
    return Located<bool>{node->boolean, node->line};
}

std::optional<NumberOrName> TableReader::number_or_name(const char* key, bool required,
                                                        Program& program) {
    const Node* node = value(key);
    if (!node) {
        if (required) missing(key, "a whole number or a name");
        return std::nullopt;
    }
    auto value = as_number_or_name(*node, program);
    if (!value) wrong(*node, place(key), "a whole number or a name");
    return value;
}

const Node* TableReader::table(const char* key, bool required, const char* expected) {
    return kind_of(key, Node::Kind::table, required, expected);
}

// A list is never required: its absence gives null and no message.
const Node* TableReader::list(const char* key) {
    return kind_of(key, Node::Kind::list, false, "a list");
}

void TableReader::finish() {
    for (std::size_t k = 0; k < table_.members.size(); ++k) {
        if (used(k)) continue;
        // Built only once an unknown key turns up. A key asked for twice is in asked_ twice, hence
        // the sort and unique.
        std::vector<std::string> known(asked_.begin(), asked_.end());
        std::sort(known.begin(), known.end());
        known.erase(std::unique(known.begin(), known.end()), known.end());
        const Member& m = table_.members[k];
        problems_.errors.push_back({m.value.line, place(m.key.c_str()), "unknown key",
                                    "the keys here are " + listed(known)});
    }
}

std::optional<NumberOrName> as_number_or_name(const Node& node, Program& program) {
    if (node.kind == Node::Kind::whole) {
        return NumberOrName::of_number(node.whole, node.hex, node.line);
    }
    // Nothing is reported here: the caller knows the place and words the message.
    if (node.kind != Node::Kind::text) return std::nullopt;
    return NumberOrName::of_name(program.add_name(node.text), node.line);
}

}  // namespace ddspulse::program

#include "toml_nesting.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace ddspulse::program {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Where a number, a boolean or a date ends.
bool ends_word(char c) {
    switch (c) {
        case ' ':
        case '\t':
        case '\r':
        case '\n':
        case '=':
        case '[':
        case ']':
        case '{':
        case '}':
        case '"':
        case '\'':
        case '#':
        case ',':
            return true;
        default:
            return false;
    }
}

// Where a bare key ends.
bool ends_key(char c) {
    return c == '.' || ends_word(c);
}

class Scanner {
  public:
    Scanner(std::string_view text, int most, std::string_view key)
        : text_(text), most_(most), key_(key) {}

    TomlOutline run() {
        scan();
        if (run_state_ == RunState::inside) run_.end = {text_.size(), line_};
        if (run_state_ == RunState::none || found_) run_.tables.clear();
        return {found_, std::move(run_)};
    }

  private:
    struct Open {
        char bracket;  // '[' or '{'
        int depth;     // the level the list or inline table itself lies at
    };

    enum class RunState { before, inside, after, none };

    void scan() {
        while (!found_ && skip_blanks_and_comments(true)) {
            std::size_t start = at_;
            if (peek() == '[') {
                header();
            } else {
                key_value();
            }
            // Anything left on the line is an error to the parser: the scan goes on at the next.
            if (at_ == start || (!at_end() && peek() != '\n')) skip_line();
        }
    }

    bool at_end() const { return at_ >= text_.size(); }
    char peek(std::size_t ahead = 0) const {
        return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0';
    }
    void advance() {
        if (text_[at_] == '\n') ++line_;
        ++at_;
    }
    bool starts(std::string_view word) const { return text_.substr(at_, word.size()) == word; }

    void deeper_check(int depth) {
        if (depth > most_ && !found_) found_ = line_;
    }

    // Skips blanks, and comments and line ends where `lines` allows; false at the end.
    bool skip_blanks_and_comments(bool lines) {
        while (!at_end()) {
            char c = peek();
            if (is_blank(c) || (lines && c == '\n')) {
                advance();
            } else if (c == '#') {
                while (!at_end() && peek() != '\n') advance();
            } else {
                break;
            }
        }
        return !at_end();
    }

    void skip_line() {
        while (!at_end() && peek() != '\n') advance();
    }

    // A string of any of the four kinds, from its opening quote to past its closing one.
    void skip_string() {
        char quote = peek();
        bool escapes = quote == '"';
        std::string_view three = quote == '"' ? "\"\"\"" : "'''";
        bool multi_line = starts(three);
        at_ += multi_line ? 3 : 1;
        while (!at_end()) {
            char c = peek();
            if (escapes && c == '\\') {
                advance();
                if (!at_end()) advance();
            } else if (multi_line && starts(three)) {
                at_ += 3;
                // Up to two more quotes close the string and belong to its text.
                for (int k = 0; k < 2 && peek() == quote; ++k) ++at_;
                return;
            } else if (!multi_line && c == quote) {
                ++at_;
                return;
            } else if (!multi_line && c == '\n') {
                return;  // an unclosed string: the parser stops here
            } else {
                advance();
            }
        }
    }

    void skip_key() {
        while (!at_end() && !ends_key(peek())) advance();
    }

    void skip_word() {
        std::size_t start = at_;
        while (!at_end() && !ends_word(peek())) advance();
        // A date and a time may be parted by one blank: 1979-05-27 07:32:00.
        if (at_ - start == 10 && text_[start + 4] == '-' && peek() == ' ' && peek(1) >= '0' &&
            peek(1) <= '9') {
            advance();
            while (!at_end() && !ends_word(peek())) advance();
        }
    }

    // A key part as the parser names it, from `start` to here: "" for a basic string with
    // escapes, whose name the scan does not work out.
    std::string_view part_name(std::size_t start) const {
        std::string_view part = text_.substr(start, at_ - start);
        char quote = part[0];
        if (quote != '"' && quote != '\'') return part;
        if (part.size() < 2 || part.back() != quote) return {};
        part = part.substr(1, part.size() - 2);
        return quote == '"' && part.find('\\') != std::string_view::npos ? std::string_view()
                                                                         : part;
    }

    // A key of one or more parts parted by dots; returns the number of parts, and puts their
    // names in `names` when given.
    int key(std::vector<std::string_view>* names = nullptr) {
        int parts = 0;
        while (skip_blanks_and_comments(false)) {
            char c = peek();
            std::size_t start = at_;
            if (c == '"' || c == '\'') {
                skip_string();
            } else if (!ends_key(c)) {
                skip_key();
            } else {
                break;
            }
            if (names) names->push_back(part_name(start));
            ++parts;
            skip_blanks_and_comments(false);
            if (peek() != '.') break;
            advance();
        }
        return parts;
    }

    // The start of the line of a header at `at`, or npos when something but blanks is before it.
    std::size_t line_start(std::size_t at) const {
        while (at > 0 && (text_[at - 1] == ' ' || text_[at - 1] == '\t')) --at;
        return at == 0 || text_[at - 1] == '\n' ? at : std::string_view::npos;
    }

    void follow_run(std::size_t header_at, bool array, const std::vector<std::string_view>& names) {
        if (key_.empty() || run_state_ == RunState::after || run_state_ == RunState::none) return;
        bool of_key = !names.empty() && names[0] == key_;
        bool element = of_key && array && names.size() == 1;
        std::size_t at = of_key || run_state_ == RunState::inside ? line_start(header_at) : 0;
        if (at == std::string_view::npos) {
            run_state_ = RunState::none;
        } else if (element) {
            run_.tables.push_back({at, line_});
            run_state_ = RunState::inside;
        } else if (of_key) {
            if (run_state_ == RunState::before) run_state_ = RunState::none;
        } else if (run_state_ == RunState::inside) {
            run_.end = {at, line_};
            run_state_ = RunState::after;
        }
    }

    void header() {
        std::size_t header_at = at_;
        bool array = peek(1) == '[';
        at_ += array ? 2 : 1;
        std::vector<std::string_view> names;
        key(&names);
        follow_run(header_at, array, names);
        // A part that names an array of tables is two levels: the array, and its last table,
        // which the header's next part lies in. A name the scan cannot work out counts two.
        std::string path;
        int depth = 0;
        for (std::size_t k = 0; k < names.size() && depth <= most_; ++k) {
            path.append(k == 0 ? "" : "\n").append(names[k]);
            bool opened_here = array && k + 1 == names.size();
            depth += opened_here || names[k].empty() || arrays_.count(path) != 0 ? 2 : 1;
        }
        if (array && depth <= most_) arrays_.insert(path);
        deeper_check(depth);
        table_depth_ = depth;
        if (peek() == ']') ++at_;
        if (array && peek() == ']') ++at_;
        skip_blanks_and_comments(false);
    }

    void key_value() {
        int depth = table_depth_ + key();
        if (peek() != '=') return;
        ++at_;
        value(depth);
        skip_blanks_and_comments(false);
    }

    // The key of an inline table's member and its `=`: false when there is none.
    bool member(std::vector<Open>& open, int& depth) {
        skip_blanks_and_comments(true);
        if (peek() == '}') return false;
        depth = open.back().depth + key();
        skip_blanks_and_comments(true);
        if (peek() != '=') return false;
        ++at_;
        return true;
    }

    // One value, lists and inline tables included, without recursion.
    void value(int depth) {
        std::vector<Open> open;
        bool expecting = true;
        while (!found_) {
            if (!skip_blanks_and_comments(!open.empty())) return;
            char c = peek();
            if (expecting) {
                if (c == ']' && !open.empty() && open.back().bracket == '[') {
                    expecting = false;  // an empty list, or a comma before its end
                    continue;
                }
                deeper_check(depth);
                if (c == '[') {
                    ++at_;
                    open.push_back({'[', depth});
                    depth += 1;
                    continue;
                }
                if (c == '{') {
                    ++at_;
                    open.push_back({'{', depth});
                    expecting = member(open, depth);
                    continue;
                }
                if (c == '"' || c == '\'') {
                    skip_string();
                } else if (!ends_word(c)) {
                    skip_word();
                } else {
                    return;  // not a value: the parser stops here
                }
                expecting = false;
                continue;
            }
            if (open.empty()) return;
            Open& last = open.back();
            if (c == ',') {
                ++at_;
                if (last.bracket == '[') {
                    depth = last.depth + 1;
                    expecting = true;
                } else {
                    expecting = member(open, depth);
                    if (!expecting && peek() != '}') return;
                }
            } else if ((c == ']' && last.bracket == '[') || (c == '}' && last.bracket == '{')) {
                ++at_;
                open.pop_back();
            } else {
                return;
            }
        }
    }

    std::string_view text_;
    int most_;
    std::size_t at_ = 0;
    int line_ = 1;
    int table_depth_ = 0;
    // The paths of the arrays of tables so far, their parts parted by line ends, which no
    // key part that the scan names can hold.
    std::unordered_set<std::string> arrays_;
    std::optional<int> found_;
    std::string_view key_;
    RunState run_state_ = RunState::before;
    TableRun run_ = {};
};

}  // namespace

TomlOutline outline_toml(std::string_view text, int most, std::string_view key) {
    return Scanner(text, most, key).run();
}

std::optional<int> line_nested_deeper_than(std::string_view text, int most) {
    return outline_toml(text, most, {}).too_deep;
}

}  // namespace ddspulse::program

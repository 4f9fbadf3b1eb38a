// Reads the keys of one table of a program file, each as the kind of value it must be, and
// reports every key that is missing, of the wrong kind or unknown.
#ifndef DDSPULSE_PROGRAM_NODE_READER_H
#define DDSPULSE_PROGRAM_NODE_READER_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ddspulse/program/model.h"
#include "document.h"

namespace ddspulse::program {

// What a value is, for messages: `6.25`, `0x340`, `"first"`, `true`, `a table`.
std::string describe(const Node& node);

class TableReader {
  public:
    // `where` names the table in messages ("" for the file's top level).
    TableReader(const Node& table, std::string where, Problems& problems);

    // Each returns nothing, after reporting it, when the key is of the wrong kind; `required`
    // also reports a missing key.
    const Node* value(const char* key);
    std::optional<Located<double>> real(const char* key, bool required);
    std::optional<Located<long long>> whole(const char* key, bool required);
    std::optional<Located<std::string>> text(const char* key, bool required);
    std::optional<Located<bool>> boolean(const char* key, bool required);
    // A name is added to the program's names.
    std::optional<NumberOrName> number_or_name(const char* key, bool required, Program& program);
    const Node* table(const char* key, bool required = false, const char* expected = "a table");
    const Node* list(const char* key);

    // Reports the keys that no call above asked for.
    void finish();

    std::string place(const char* key) const;
    void wrong(const Node& node, const std::string& where, const std::string& expected);

  private:
    void missing(const char* key, const char* expected);
    const Node* kind_of(const char* key, Node::Kind kind, bool required, const char* expected);

    // The members a call asked for: marked by position, past the first 64 found by name.
    static constexpr std::size_t kMarkedMembers = 64;
    void mark_used(std::size_t member);
    bool used(std::size_t member) const;

    const Node& table_;
    std::string where_;
    Problems& problems_;
    std::vector<const char*> asked_;
    std::uint64_t used_ = 0;
    std::size_t next_ = 0;
};

// A whole number or a text standing for one, the text added to the
// program's names; nullopt for anything
// else.
std::optional<NumberOrName> as_number_or_name(const Node& node, Program& program);

}  // namespace ddspulse::program

#endif

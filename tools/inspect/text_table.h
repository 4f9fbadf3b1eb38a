// Columns of text, aligned for a terminal.
#ifndef DDSPULSE_INSPECT_TEXT_TABLE_H
#define DDSPULSE_INSPECT_TEXT_TABLE_H

#include <ostream>
#include <string>
#include <vector>

namespace ddspulse::inspect {

class TextTable {
  public:
    enum class Align { Left, Right };
    struct Column {
        std::string heading;
        Align align;
    };

    explicit TextTable(std::vector<Column> columns) : columns_(std::move(columns)) {}
    void add_row(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }

    // Two blanks of indent and two between columns; no blanks at line ends.
    void print(std::ostream& out) const;

  private:
    std::vector<Column> columns_;
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace ddspulse::inspect

#endif

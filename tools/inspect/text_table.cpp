/*
 * Prints the collected rows in two passes: one measures each column, the next pads the cells.
 */
#include "text_table.h"

#include <algorithm>

namespace ddspulse::inspect {

void TextTable::print(std::ostream& out) const {
    std::vector<std::size_t> widths;
    for (const Column& c : columns_) widths.push_back(c.heading.size());
    for (const auto& row : rows_) {
        // Cells beyond the last column are ignored here and in printing.
        for (std::size_t k = 0; k < row.size() && k < widths.size(); ++k) {
            widths[k] = std::max(widths[k], row[k].size());
        }
    }
    auto print_row = [&](const std::vector<std::string>& cells) {
        // This blank and the one before each cell make the indent of two.
        std::string line = " ";
        for (std::size_t k = 0; k < columns_.size(); ++k) {
            // A short row is filled up with empty cells.
            const std::string& cell = k < cells.size() ? cells[k] : std::string();
            std::string pad(widths[k] - cell.size(), ' ');
            line += ' ';
            line += columns_[k].align == Align::Right ? pad + cell : cell + pad;
            line += ' ';
        }
        // For an all-blank line npos + 1 wraps to 0, which erases everything.
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << '\n';
    };
    std::vector<std::string> headings;
    for (const Column& c : columns_) headings.push_back(c.heading);
    print_row(headings);
    for (const auto& row : rows_) print_row(row);
}

}  // namespace ddspulse::inspect

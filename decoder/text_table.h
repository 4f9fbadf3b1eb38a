// Columns of text, aligned for a terminal. A table of any length is printed in two passes over
// its rows, one to measure and one to print, so that no row is held.
#ifndef DDSPULSE_INSPECT_TEXT_TABLE_H
#define DDSPULSE_INSPECT_TEXT_TABLE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output_buffer.h"

namespace ddspulse::inspect {

// The cells of one row: short texts, numbers and names. While measuring, only their widths
// are kept.
class RowCells {
  public:
    static constexpr std::size_t kMostCells = 16;
    static constexpr std::size_t kMostBytes = 4096;  // of all the row's cells

    explicit RowCells(bool measuring) : measuring_(measuring) {}

    RowCells& clear() {
        used_ = 0;
        count_ = 0;
        return *this;
    }
    RowCells& add(std::string_view cell);
    RowCells& add(long long whole);
    RowCells& add_hex(std::uint64_t value, int digits);
    // A decimal as decimal() writes it, followed by `unit`.
    RowCells& add_decimal(double value, std::string_view unit);

    bool measuring() const { return measuring_; }
    std::size_t size() const { return count_; }
    std::size_t width(std::size_t k) const {
        return ends_[k] - (k == 0 || measuring_ ? 0 : ends_[k - 1]);
    }
    std::string_view operator[](std::size_t k) const {
        std::size_t begin = k == 0 ? 0 : ends_[k - 1];
        return std::string_view(text_.data() + begin, ends_[k] - begin);
    }

  private:
    // Room for `n` more bytes of the current cell; null when the row is full.
    char* room(std::size_t n) { return n <= text_.size() - used_ ? text_.data() + used_ : nullptr; }
    RowCells& end_cell(std::size_t bytes) {
        if (count_ < kMostCells) ends_[count_++] = measuring_ ? bytes : (used_ += bytes);
        return *this;
    }

    bool measuring_;
    std::array<char, kMostBytes> text_;
    std::size_t used_ = 0;
    std::array<std::size_t, kMostCells> ends_{};  // while measuring: the widths
    std::size_t count_ = 0;
};

class TextTable {
  public:
    enum class Align { Left, Right };
    struct Column {
        std::string heading;
        Align align;
    };

    explicit TextTable(std::vector<Column> columns);

    // Makes the columns wide enough for the row.
    void measure(const RowCells& row);
    // Makes one column at least `width` wide.
    void widen(std::size_t column, std::size_t width);
    // Two blanks of indent and two between columns; no blanks at line ends.
    void print_heading(OutputBuffer& out);
    void print_row(OutputBuffer& out, const RowCells& row);

  private:
    std::size_t write_row(char* line, const RowCells& row) const;

    std::vector<Column> columns_;
    std::vector<std::size_t> widths_;
    RowCells headings_{false};
    std::string long_line_;
};

}  // namespace ddspulse::inspect

#endif

/*
 * Builds rows of cells and prints them as aligned columns. RowCells packs a row's texts one after
 * another into a fixed buffer and notes where each ends, or, while measuring, notes just the
 * widths. TextTable raises its column widths from the rows it measures and pads the printed ones
 * to them. The rows have to be measured before the first is printed, since the space set aside for
 * a line is computed from the widths.
 */
#include "text_table.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "number_format.h"

namespace ddspulse::inspect {
namespace {

// Counts the characters of the number as printed, the minus sign included: -120 starts at 2 and
// two divisions by ten make it 4. Negating in unsigned arithmetic keeps the lowest long long,
// which has no positive counterpart, well defined.
std::size_t digits(long long whole) {
    std::size_t n = whole < 0 ? 2 : 1;
    for (unsigned long long m = whole < 0 ? 0ULL - static_cast<unsigned long long>(whole)
                                          : static_cast<unsigned long long>(whole);
         m >= 10; m /= 10) {
        ++n;
    }
    return n;
}

}  // namespace

RowCells& RowCells::add(std::string_view cell) {
    if (count_ == kMostCells) return *this;
    if (measuring_) {
        ends_[count_++] = cell.size();
        return *this;
    }
    // Text is cut to the bytes left, whereas a number that might not fit leaves its cell empty.
    std::size_t n = std::min(cell.size(), text_.size() - used_);
    std::memcpy(text_.data() + used_, cell.data(), n);
    used_ += n;
    ends_[count_++] = used_;
    return *this;
}

RowCells& RowCells::add(long long whole) {
    if (measuring_) return end_cell(digits(whole));
    // The lowest long long takes 20 characters: 19 digits and the sign.
    constexpr std::size_t kMostDigits = 20;
    char* at = room(kMostDigits);
    if (at == nullptr) return end_cell(0);
    return end_cell(static_cast<std::size_t>(std::to_chars(at, at + kMostDigits, whole).ptr - at));
}

RowCells& RowCells::add_hex(std::uint64_t value, int digits) {
    char text[kLongestHex];
    char* at = measuring_ ? text : room(kLongestHex);
    if (at == nullptr) return end_cell(0);
    return end_cell(hex_into(at, value, digits));
}

RowCells& RowCells::add_decimal(double value, std::string_view unit) {
    char text[kLongestDecimal];
    if (measuring_) return end_cell(decimal_into(text, sizeof text, value) + unit.size());
    char* at = room(kLongestDecimal + unit.size());
    if (at == nullptr) return end_cell(0);
    std::size_t n = decimal_into(at, kLongestDecimal, value);
    std::memcpy(at + n, unit.data(), unit.size());
    return end_cell(n + unit.size());
}

TextTable::TextTable(std::vector<Column> columns) : columns_(std::move(columns)) {
    for (const Column& c : columns_) {
        widths_.push_back(c.heading.size());
        headings_.add(c.heading);
    }
}

void TextTable::widen(std::size_t column, std::size_t width) {
    if (column < widths_.size()) widths_[column] = std::max(widths_[column], width);
}

void TextTable::measure(const RowCells& row) {
    for (std::size_t k = 0; k < row.size() && k < widths_.size(); ++k) {
        widths_[k] = std::max(widths_[k], row.width(k));
    }
}

void TextTable::print_heading(OutputBuffer& out) {
    print_row(out, headings_);
}

void TextTable::print_row(OutputBuffer& out, const RowCells& row) {
    // The indent and the line end take 2 bytes, a column its width and two blanks, so w + 3 leaves
    // one to spare: widths 4 and 6 give 18.
    std::size_t longest = 2;
    for (std::size_t w : widths_) longest += w + 3;
    if (char* line = out.room(longest)) {
        out.commit(write_row(line, row));
        return;
    }
    long_line_.resize(longest);
    long_line_.resize(write_row(long_line_.data(), row));
    out << long_line_;
}

std::size_t TextTable::write_row(char* line, const RowCells& row) const {
    char* p = line;
    *p++ = ' ';
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        std::string_view cell = k < row.size() ? row[k] : std::string_view();
        // The inner min keeps the unsigned difference from wrapping below zero.
        std::size_t pad = widths_[k] - std::min(widths_[k], cell.size());
        *p++ = ' ';
        if (columns_[k].align == Align::Right) p = std::fill_n(p, pad, ' ');
        std::memcpy(p, cell.data(), cell.size());
        p += cell.size();
        if (columns_[k].align == Align::Left) p = std::fill_n(p, pad, ' ');
        *p++ = ' ';
    }
    while (p > line && p[-1] == ' ') --p;
    *p++ = '\n';
    return static_cast<std::size_t>(p - line);
}

}  // namespace ddspulse::inspect

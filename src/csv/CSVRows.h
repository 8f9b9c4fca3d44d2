// Parsed CSV: an ordered list of rows, each an ordered list of cells (UTF-8
// text). All cells live back to back in one block with an offset each, so a
// parse costs no allocation per cell and a 40 MB file stays a 40 MB block.
// Rows and cells are read through light views, valid until the list changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::csv {

class CSVRows {
public:
    // One row: its cells as string views.
    class Row {
    public:
        class iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = std::string_view;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = std::string_view;
            iterator(const CSVRows *rows, std::size_t cell) : rows_(rows), cell_(cell) {}
            std::string_view operator*() const { return rows_->cellText(cell_); }
            iterator &operator++() { ++cell_; return *this; }
            iterator operator++(int) { iterator old = *this; ++cell_; return old; }
            difference_type operator-(const iterator &other) const { return difference_type(cell_) - difference_type(other.cell_); }
            bool operator==(const iterator &other) const { return cell_ == other.cell_; }
        private:
            const CSVRows *rows_;
            std::size_t cell_;
        };

        Row(const CSVRows *rows, std::size_t firstCell, std::size_t cellCount)
            : rows_(rows), first_(firstCell), count_(cellCount) {}
        std::size_t size() const { return count_; }
        bool empty() const { return count_ == 0; }
        std::string_view operator[](std::size_t i) const { return rows_->cellText(first_ + i); }
        iterator begin() const { return {rows_, first_}; }
        iterator end() const { return {rows_, first_ + count_}; }
        std::vector<std::string> toStrings() const { return {begin(), end()}; }
        bool operator==(const Row &other) const;

    private:
        const CSVRows *rows_;
        std::size_t first_;
        std::size_t count_;
    };

    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Row;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Row;
        iterator(const CSVRows *rows, std::size_t row) : rows_(rows), row_(row) {}
        Row operator*() const { return (*rows_)[row_]; }
        iterator &operator++() { ++row_; return *this; }
        iterator operator++(int) { iterator old = *this; ++row_; return old; }
        bool operator==(const iterator &other) const { return row_ == other.row_; }
    private:
        const CSVRows *rows_;
        std::size_t row_;
    };

    CSVRows() = default;
    CSVRows(std::initializer_list<std::initializer_list<std::string_view>> rows);
    explicit CSVRows(const std::vector<std::vector<std::string>> &rows);

    std::size_t size() const { return rowEnds_.size(); }
    bool empty() const { return rowEnds_.empty(); }
    Row operator[](std::size_t row) const {
        const std::size_t first = row == 0 ? 0 : rowEnds_[row - 1];
        return Row(this, first, rowEnds_[row] - first);
    }
    Row front() const { return (*this)[0]; }
    Row back() const { return (*this)[size() - 1]; }
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size()}; }
    std::size_t cellCount() const { return cellEnds_.size(); }
    // The text of a cell by its index among all the list's cells, counted
    // row by row.
    std::string_view cell(std::size_t index) const { return cellText(index); }
    std::vector<std::vector<std::string>> toStrings() const;

    bool operator==(const CSVRows &other) const;

    // --- Building: cells go into the open row, which endRow() closes. ------------
    void appendCell(std::string_view text) {
        text_.append(text);
        cellEnds_.push_back(text_.size());
    }
    // Appends a cell whose text the caller writes straight into cellBuffer()
    // after its current end; closes it.
    std::string &cellBuffer() { return text_; }
    void closeCell() { cellEnds_.push_back(text_.size()); }
    void endRow() { rowEnds_.push_back(cellEnds_.size()); }
    void appendRow(const Row &row);
    // Cells of the open row so far.
    std::size_t openRowCellCount() const { return cellEnds_.size() - (rowEnds_.empty() ? 0 : rowEnds_.back()); }
    // Drops the open row's cells.
    void discardOpenRow();
    // Drops the completed rows; the open row's cells move to the front.
    // Returns how many bytes of cell text went (offsets into cellBuffer()
    // move down by as many).
    std::size_t dropCompletedRows();
    // Bytes of cell text held, the open row's included.
    std::size_t textBytes() const { return text_.size(); }
    void clear();
    // Makes room for the rows of an input of this many bytes, so that a large
    // parse does not copy its cells again and again while the block grows.
    // Throws std::bad_alloc when even that room cannot be had.
    void reserveForInput(std::size_t inputBytes);
    // Tests: reserveForInput then throws std::bad_alloc, as a full memory
    // would, for an input of more than `bytes`.
    static void limitReservationsForTesting(std::size_t bytes);

private:
    std::string_view cellText(std::size_t cell) const {
        const std::size_t start = cell == 0 ? 0 : cellEnds_[cell - 1];
        return std::string_view(text_).substr(start, cellEnds_[cell] - start);
    }

    std::string text_;                  // every cell's text, back to back
    std::vector<std::uint64_t> cellEnds_;  // end of each cell in text_
    std::vector<std::uint64_t> rowEnds_;   // end of each row in cellEnds_
};

}  // namespace corvane::csv

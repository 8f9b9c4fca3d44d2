#include "CSVRows.h"

#include "plist/LargeBuffer.h"

#include <algorithm>
#include <cstdint>

namespace corvane::csv {

CSVRows::CSVRows(std::initializer_list<std::initializer_list<std::string_view>> rows) {
    for (const auto &row : rows) {
        for (const std::string_view cell : row) appendCell(cell);
        endRow();
    }
}

CSVRows::CSVRows(const std::vector<std::vector<std::string>> &rows) {
    for (const auto &row : rows) {
        for (const std::string &cell : row) appendCell(cell);
        endRow();
    }
}

bool CSVRows::Row::operator==(const Row &other) const {
    return count_ == other.count_ && std::equal(begin(), end(), other.begin());
}

std::vector<std::vector<std::string>> CSVRows::toStrings() const {
    std::vector<std::vector<std::string>> out;
    out.reserve(size());
    for (const Row row : *this) out.push_back(row.toStrings());
    return out;
}

bool CSVRows::operator==(const CSVRows &other) const {
    if (size() != other.size()) return false;
    for (std::size_t i = 0; i < size(); ++i)
        if (!((*this)[i] == other[i])) return false;
    return true;
}

void CSVRows::appendRow(const Row &row) {
    for (const std::string_view cell : row) appendCell(cell);
    endRow();
}

void CSVRows::discardOpenRow() {
    const std::size_t keptCells = rowEnds_.empty() ? 0 : rowEnds_.back();
    cellEnds_.resize(keptCells);
    text_.resize(keptCells == 0 ? 0 : cellEnds_.back());
}

void CSVRows::reserveForInput(std::size_t inputBytes) {
    // Cell text is about as long as its bytes; a cell takes 8 bytes or more
    // of input and a row 16 or more in ordinary files (a shortfall only means
    // a few regrowths). Beyond 1 GiB the blocks simply grow.
    inputBytes = std::min<std::size_t>(inputBytes, std::size_t(1) << 30);
    text_.reserve(text_.size() + inputBytes);
    cellEnds_.reserve(cellEnds_.size() + inputBytes / 8 + 16);
    rowEnds_.reserve(rowEnds_.size() + inputBytes / 16 + 16);
    plist::adviseHugePages(text_.data(), text_.capacity());
    plist::adviseHugePages(cellEnds_.data(), cellEnds_.capacity() * sizeof(std::uint64_t));
}

void CSVRows::clear() {
    text_.clear();
    cellEnds_.clear();
    rowEnds_.clear();
}

}  // namespace corvane::csv

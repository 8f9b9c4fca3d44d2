#include "CSVRows.h"

#include "plist/LargeBuffer.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <new>

namespace corvane::csv {

namespace {
std::atomic<std::size_t> reservationLimitForTesting{std::numeric_limits<std::size_t>::max()};
}  // namespace

void CSVRows::limitReservationsForTesting(std::size_t bytes) { reservationLimitForTesting = bytes; }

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

std::size_t CSVRows::dropCompletedRows() {
    if (rowEnds_.empty()) return 0;
    const std::size_t cells = rowEnds_.back();
    const std::uint64_t textEnd = cells == 0 ? 0 : cellEnds_[cells - 1];
    text_.erase(0, textEnd);
    cellEnds_.erase(cellEnds_.begin(), cellEnds_.begin() + std::ptrdiff_t(cells));
    for (std::uint64_t &end : cellEnds_) end -= textEnd;
    rowEnds_.clear();
    return textEnd;
}

void CSVRows::reserveForInput(std::size_t inputBytes) {
    if (inputBytes > reservationLimitForTesting.load(std::memory_order_relaxed)) throw std::bad_alloc();
    // Cell text is about as long as its bytes: reserving it all saves the
    // copies (and the peak of old and new block) of growing the largest
    // block. The ends are guesses for ordinary files, a cell per 12 bytes
    // and a row per 64, and merely grow for denser ones; reserving for the
    // densest possible file (a cell a byte) would ask for 8 bytes of address
    // space per byte of input. Beyond 1 GiB the blocks simply grow.
    inputBytes = std::min<std::size_t>(inputBytes, std::size_t(1) << 30);
    text_.reserve(text_.size() + inputBytes);
    cellEnds_.reserve(cellEnds_.size() + inputBytes / 12 + 16);
    rowEnds_.reserve(rowEnds_.size() + inputBytes / 64 + 16);
    plist::adviseHugePages(text_.data(), text_.capacity());
    plist::adviseHugePages(cellEnds_.data(), cellEnds_.capacity() * sizeof(std::uint64_t));
}

void CSVRows::clear() {
    text_.clear();
    cellEnds_.clear();
    rowEnds_.clear();
}

}  // namespace corvane::csv

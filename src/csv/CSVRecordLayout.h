// How rows become records: the first row's distinct cells are the keys, in
// order of first appearance, and a later row with no more cells than the
// header gives each key it reaches the cell of the rightmost column holding
// that key (a repeated header cell's later column replaces the earlier one).
// Longer rows are not records. Both the value tree and the direct binary
// writer follow this one rule.
#pragma once

#include "CSVRows.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace corvane::csv {

class CSVRecordLayout {
public:
    // Views into `header`'s list, which must outlive the layout.
    explicit CSVRecordLayout(const CSVRows::Row &header);

    std::size_t keyCount() const { return keys_.size(); }
    std::string_view key(std::size_t k) const { return keys_[k]; }
    // The header column where key k first appears.
    std::size_t firstColumnOfKey(std::size_t k) const { return firstColumn_[k]; }

    // Rows longer than the header stay rows.
    bool makesRecord(std::size_t cellCount) const { return cellCount <= keyOfColumn_.size(); }

    // For a record of `cellCount` cells: the number of keys it reaches, which
    // are always the first keys (keys are numbered by their first column),
    // and in valueColumn[k] the column that gives key k its value.
    std::size_t reachedKeys(std::size_t cellCount, std::vector<std::size_t> &valueColumn) const;

    // The keys that more than one header column holds (their records keep
    // only the later column's cell), each once, in order of first appearance.
    std::vector<std::string_view> repeatedKeys() const;

private:
    std::vector<std::string_view> keys_;
    std::vector<std::size_t> firstColumn_;
    std::vector<std::size_t> keyOfColumn_;
    bool distinct_ = true;  // no repeated header cell: key k is column k
};

}  // namespace corvane::csv

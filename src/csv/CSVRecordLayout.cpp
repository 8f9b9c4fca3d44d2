/*
 * Numbers the header's distinct cells as keys in order of first appearance and maps each column to
 * its key's number. reachedKeys then picks each key's rightmost column within a row, and
 * repeatedKeys names the keys that several columns hold. With no repeated cell, key k is column k
 * and the map is bypassed.
 */
#include "CSVRecordLayout.h"

#include "plist/Hashing.h"

namespace corvane::csv {

CSVRecordLayout::CSVRecordLayout(const CSVRows::Row &header) {
    keyOfColumn_.reserve(header.size());
    plist::SeededHashMap<std::string_view, std::size_t> keyNamed;
    std::size_t column = 0;
    for (const std::string_view cell : header) {
        // A repeated cell keeps the number of its first column.
        const auto [found, isNew] = keyNamed.try_emplace(cell, keys_.size());
        if (isNew) {
            keys_.push_back(cell);
            firstColumn_.push_back(column);
        } else {
            distinct_ = false;
        }
        keyOfColumn_.push_back(found->second);
        ++column;
    }
}

std::size_t CSVRecordLayout::reachedKeys(std::size_t cellCount, std::vector<std::size_t> &valueColumn) const {
    valueColumn.resize(keys_.size());
    if (distinct_) {
        for (std::size_t column = 0; column < cellCount; ++column) valueColumn[column] = column;
        return cellCount;
    }
    std::size_t reached = 0;
    for (std::size_t column = 0; column < cellCount; ++column) {
        const std::size_t key = keyOfColumn_[column];
        // Later columns overwrite earlier ones: header a,b,a with row x,y,z gives a=z and b=y,
        // reaching 2.
        valueColumn[key] = column;
        if (key + 1 > reached) reached = key + 1;
    }
    return reached;
}

std::vector<std::string_view> CSVRecordLayout::repeatedKeys() const {
    std::vector<std::string_view> repeated;
    if (distinct_) return repeated;
    std::vector<std::size_t> columns(keys_.size(), 0);
    for (const std::size_t key : keyOfColumn_) ++columns[key];
    for (std::size_t k = 0; k < keys_.size(); ++k)
        if (columns[k] > 1) repeated.push_back(keys_[k]);
    return repeated;
}

}  // namespace corvane::csv

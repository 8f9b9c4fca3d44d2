// Rows to records: the first row's cells become the keys of every later row.
// Records are plist dictionaries, which keep insertion order, so a record's
// keys come out in the header's order wherever the writer keeps order (binary
// and JSON).
#include "CSVParser.h"

#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace corvane::csv {
namespace {

plist::Value rowValue(const CSVRow &row) {
    plist::Array cells;
    cells.reserve(row.size());
    for (const std::string &cell : row) cells.emplace_back(cell);
    return plist::Value(std::move(cells));
}

plist::Value rowValue(CSVRow &&row) {
    plist::Array cells;
    cells.reserve(row.size());
    for (std::string &cell : row) cells.emplace_back(std::move(cell));
    return plist::Value(std::move(cells));
}

// The header's distinct keys in order of first appearance, and for every
// column the key it writes to. A later column with an equal header cell
// writes to the same key, so its value replaces the earlier one's.
struct HeaderKeys {
    std::vector<std::string> keys;
    std::vector<std::size_t> keyOfColumn;

    explicit HeaderKeys(const CSVRow &header) {
        keyOfColumn.reserve(header.size());
        std::unordered_map<std::string_view, std::size_t> keyNamed;
        for (std::size_t column = 0; column < header.size(); ++column) {
            const auto [found, isNew] = keyNamed.try_emplace(header[column], keys.size());
            if (isNew) keys.push_back(header[column]);
            keyOfColumn.push_back(found->second);
        }
    }
};

// Copies the cells out of const rows, moves them out of rows the caller gave up.
template <typename Row>
plist::Value takeRow(Row &row) {
    if constexpr (std::is_const_v<Row>)
        return rowValue(row);
    else
        return rowValue(std::move(row));
}

template <typename Row>
plist::Value takeCell(Row &row, std::size_t column) {
    if constexpr (std::is_const_v<Row>)
        return plist::Value(row[column]);
    else
        return plist::Value(std::move(row[column]));
}

template <typename Rows>
plist::Value convert(Rows &rows) {
    if (rows.size() < 2) {
        plist::Array result;
        result.reserve(rows.size());
        for (auto &row : rows) result.push_back(takeRow(row));
        return plist::Value(std::move(result));
    }
    const HeaderKeys header(rows.front());
    const std::size_t width = rows.front().size();

    plist::Array result;
    result.reserve(rows.size() - 1);
    std::vector<std::size_t> valueColumn(header.keys.size());
    for (std::size_t r = 1; r < rows.size(); ++r) {
        auto &row = rows[r];
        if (row.size() > width) {
            result.push_back(takeRow(row));
            continue;
        }
        // The rightmost column the row reaches decides each key's value; the
        // keys a row reaches are a prefix of the key list, because keys are
        // numbered by their first column.
        std::size_t reachedKeys = 0;
        for (std::size_t column = 0; column < row.size(); ++column) {
            const std::size_t key = header.keyOfColumn[column];
            valueColumn[key] = column;
            if (key + 1 > reachedKeys) reachedKeys = key + 1;
        }
        plist::Dictionary record;
        record.reserve(reachedKeys);
        for (std::size_t key = 0; key < reachedKeys; ++key)
            record.appendUnchecked(header.keys[key], takeCell(row, valueColumn[key]));
        result.emplace_back(std::move(record));
    }
    return plist::Value(std::move(result));
}

}  // namespace

plist::Value CSVParser::convertParsedCSVArrayToArrayOfDictionaries(const CSVRows &rows) { return convert(rows); }

plist::Value CSVParser::convertParsedCSVArrayToArrayOfDictionaries(CSVRows &&rows) {
    CSVRows owned = std::move(rows);
    return convert(owned);
}

plist::Value CSVParser::propertyListFromRows(CSVRows &&rows) {
    plist::Array result;
    result.reserve(rows.size());
    for (CSVRow &row : rows) result.push_back(rowValue(std::move(row)));
    return plist::Value(std::move(result));
}

}  // namespace corvane::csv

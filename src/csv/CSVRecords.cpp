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

plist::Value rowValue(const CSVRows::Row &row) {
    plist::Array cells;
    cells.reserve(row.size());
    for (const std::string_view cell : row) cells.emplace_back(std::string(cell));
    return plist::Value(std::move(cells));
}

// The header's distinct keys in order of first appearance, and for every
// column the key it writes to. A later column with an equal header cell
// writes to the same key, so its value replaces the earlier one's.
struct HeaderKeys {
    std::vector<std::string> keys;
    std::vector<std::size_t> keyOfColumn;

    explicit HeaderKeys(const CSVRows::Row &header) {
        keyOfColumn.reserve(header.size());
        std::unordered_map<std::string_view, std::size_t> keyNamed;
        for (const std::string_view cell : header) {
            const auto [found, isNew] = keyNamed.try_emplace(cell, keys.size());
            if (isNew) keys.emplace_back(cell);
            keyOfColumn.push_back(found->second);
        }
    }
};

}  // namespace

plist::Value CSVParser::convertParsedCSVArrayToArrayOfDictionaries(const CSVRows &rows) {
    if (rows.size() < 2) return propertyListFromRows(rows);
    const HeaderKeys header(rows.front());
    const std::size_t width = rows.front().size();

    plist::Array result;
    result.reserve(rows.size() - 1);
    std::vector<std::size_t> valueColumn(header.keys.size());
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const CSVRows::Row row = rows[r];
        if (row.size() > width) {
            result.push_back(rowValue(row));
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
            record.appendUnchecked(header.keys[key], plist::Value(std::string(row[valueColumn[key]])));
        result.emplace_back(std::move(record));
    }
    return plist::Value(std::move(result));
}

plist::Value CSVParser::propertyListFromRows(const CSVRows &rows) {
    plist::Array result;
    result.reserve(rows.size());
    for (const CSVRows::Row row : rows) result.push_back(rowValue(row));
    return plist::Value(std::move(result));
}

}  // namespace corvane::csv

// Rows to records as a value tree: the first row's cells become the keys of
// every later row (CSVRecordLayout has the rule). Records are plist
// dictionaries, which keep insertion order, so a record's keys come out in the
// header's order wherever the writer keeps order (binary and JSON).
#include "CSVParser.h"
#include "CSVRecordLayout.h"

#include <string>
#include <string_view>
#include <utility>

namespace corvane::csv {
namespace {

plist::Value rowValue(const CSVRows::Row &row) {
    plist::Array cells;
    cells.reserve(row.size());
    for (const std::string_view cell : row) cells.emplace_back(std::string(cell));
    return plist::Value(std::move(cells));
}

}  // namespace

plist::Value CSVParser::convertParsedCSVArrayToArrayOfDictionaries(const CSVRows &rows) {
    if (rows.size() < 2) return propertyListFromRows(rows);
    const CSVRecordLayout layout(rows.front());

    plist::Array result;
    result.reserve(rows.size() - 1);
    std::vector<std::size_t> valueColumn;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const CSVRows::Row row = rows[r];
        if (!layout.makesRecord(row.size())) {
            result.push_back(rowValue(row));
            continue;
        }
        const std::size_t reached = layout.reachedKeys(row.size(), valueColumn);
        plist::Dictionary record;
        record.reserve(reached);
        for (std::size_t key = 0; key < reached; ++key)
            record.appendUnchecked(std::string(layout.key(key)), plist::Value(std::string(row[valueColumn[key]])));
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

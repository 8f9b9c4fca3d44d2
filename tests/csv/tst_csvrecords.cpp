// Rows to records: the header's cells become keys.
#include "CSVTestSupport.h"

#include <QtTest>

using namespace corvane::csv;
namespace plist = corvane::plist;
Q_DECLARE_METATYPE(corvane::csv::CSVRows)

namespace {

// Writes the result the way the cases read: rows in parentheses, records as
// {key → value, ...} in the record's own key order.
QString describeResult(const plist::Value &value) {
    // Anything but an array is described as text that matches no expected string, so the
    // comparison fails with a readable value.
    if (!value.isArray()) return "not an array";
    std::string out;
    for (const plist::Value &element : value.array()) {
        if (!out.empty()) out += ' ';
        // Array elements are rows the conversion kept as rows, such as a lone header or a row
        // longer than the header; every other element is read as a dictionary.
        if (element.isArray()) {
            std::vector<std::string> row;
            for (const plist::Value &cell : element.array()) row.push_back(cell.string());
            // Wrapping the one row in a table reuses the shared formatting, so rows print as "(a |
            // b)" like in the other CSV tests.
            out += csvtest::describe(CSVRows(std::vector<std::vector<std::string>>{row})).toStdString();
        } else {
            out += '{';
            bool first = true;
            // Keys are written in the dictionary's iteration order, which is what the "header
            // order, not sorted" case checks.
            for (const auto &[key, cell] : element.dictionary()) {
                if (!first) out += ", ";
                first = false;
                out += csvtest::describeCell(key) + " → " + csvtest::describeCell(cell.string());
            }
            out += '}';
        }
    }
    return QString::fromStdString(out);
}

}  // namespace

class TestCSVRecords : public QObject {
    Q_OBJECT
private slots:
    void records_data() {
        QTest::addColumn<CSVRows>("rows");
        QTest::addColumn<QString>("result");
        QTest::newRow("no rows") << CSVRows{} << "";
        QTest::newRow("one row stays a row") << CSVRows{{"a", "b"}} << "(a | b)";
        QTest::newRow("records in order") << CSVRows{{"item", "count"}, {"pen", "31"}, {"cup", "42"}}
                                          << "{item → pen, count → 31} {item → cup, count → 42}";
        // A row shorter than the header yields only the keys it reaches; missing keys get no empty
        // value.
        QTest::newRow("short row") << CSVRows{{"item", "count"}, {"pen"}} << "{item → pen}";
        QTest::newRow("long row stays a row between records")
            << CSVRows{{"item", "count"}, {"a", "1"}, {"pen", "31", "x"}, {"b", "2"}}
            << "{item → a, count → 1} (pen | 31 | x) {item → b, count → 2}";
        // Header k,k with row 1,2 sets k to 1 and then to 2, giving {k → 2}; row 1 reaches only
        // the first k, giving {k → 1}.
        QTest::newRow("equal keys: rightmost reached wins") << CSVRows{{"k", "k"}, {"1", "2"}, {"1"}} << "{k → 2} {k → 1}";
        // With a,b,a and 1,2,3, a keeps its first position but takes 3 from the third column.
        QTest::newRow("equal keys keep the first position")
            << CSVRows{{"a", "b", "a"}, {"1", "2", "3"}, {"1", "2"}} << "{a → 3, b → 2} {a → 1, b → 2}";
        QTest::newRow("empty header cell") << CSVRows{{"", "b"}, {"1", "2"}} << "{∅ → 1, b → 2}";
        QTest::newRow("row of no cells") << CSVRows{{"a"}, {}} << "{}";
        QTest::newRow("empty values kept") << CSVRows{{"a", "b"}, {"", ""}} << "{a → ∅, b → ∅}";
        QTest::newRow("header order, not sorted") << CSVRows{{"z", "m", "a"}, {"1", "2", "3"}} << "{z → 1, m → 2, a → 3}";
        // An empty header turns the empty row into {}, while "x" is longer than the header and
        // stays a row.
        QTest::newRow("empty header") << CSVRows{{}, {}, {"x"}} << "{} (x)";
    }
    void records() {
        QFETCH(CSVRows, rows);
        QFETCH(QString, result);
        const CSVRows before = rows;
        QCOMPARE(describeResult(CSVParser::convertParsedCSVArrayToArrayOfDictionaries(rows)), result);
        QVERIFY(rows == before);  // the input is not modified
    }

    void rowsAsPropertyList() {
        // Without records, every row stays an array of its own length, and empty cells are kept.
        const plist::Value value = CSVParser::propertyListFromRows(CSVRows{{"a", ""}, {"b"}});
        QCOMPARE(describeResult(value), QString("(a | ∅) (b)"));
    }
};

QTEST_GUILESS_MAIN(TestCSVRecords)
#include "tst_csvrecords.moc"

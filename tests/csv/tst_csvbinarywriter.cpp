// The direct writers for parsed CSV (binary, and XML and JSON text) give,
// byte for byte, what the codec's writers give for the value tree of the
// same rows (those writers' output is checked against plistlib elsewhere).
#include "CSVTestSupport.h"
#include "csv/CSVBinaryPlistWriter.h"
#include "csv/CSVTextPlistWriter.h"
#include "plist/Codec.h"
#include "plist/Hashing.h"

#include <QtTest>

using namespace corvane::csv;
namespace plist = corvane::plist;
Q_DECLARE_METATYPE(corvane::csv::CSVRows)

namespace {

// `count` rows of `width` cells; cell c of row r is "<prefix><(r * width + c) % distinct>".
CSVRows generated(std::size_t count, std::size_t width, std::size_t distinct, const std::string &prefix) {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t r = 0; r < count; ++r) {
        std::vector<std::string> row;
        for (std::size_t c = 0; c < width; ++c) row.push_back(prefix + std::to_string((r * width + c) % distinct));
        rows.push_back(std::move(row));
    }
    return CSVRows(rows);
}

// The bytes written, or the error's message for QCOMPARE to show.
QByteArray bytes(const plist::Result<std::string> &written) {
    if (!written.ok()) return "error: " + QByteArray::fromStdString(written.error().message);
    return QByteArray(written.value().data(), qsizetype(written.value().size()));
}

// Rows of every shape the writers meet.
void addRows() {
    QTest::addColumn<CSVRows>("rows");
    QTest::newRow("no rows") << CSVRows{};
    QTest::newRow("one row") << CSVRows{{"a", "b"}};
    QTest::newRow("records") << CSVRows{{"item", "count"}, {"pen", "31"}, {"cup", "42"}};
    QTest::newRow("short and long rows")
        << CSVRows{{"item", "count"}, {"pen"}, {"a", "1", "x"}, {}, {"b", "2"}};
    QTest::newRow("repeated header cells")
        << CSVRows{{"a", "b", "a", "b"}, {"1", "2", "3", "4"}, {"1", "2", "3"}, {"1"}, {"1", "2", "3", "4", "5"}};
    QTest::newRow("a key first reached by a later record") << CSVRows{{"a", "b", "c"}, {"1"}, {"1", "2", "3"}};
    QTest::newRow("empty cells and empty header")
        << CSVRows{{"", "b"}, {"", ""}, {"", "", ""}};
    QTest::newRow("empty header row") << CSVRows{{}, {}, {"x"}};
    QTest::newRow("cells equal to keys and to each other")
        << CSVRows{{"item", "count"}, {"count", "item"}, {"x", "x"}, {"item", "item"}};
    QTest::newRow("non-ASCII, long strings, long rows")
        << CSVRows{{"café", "東京", "😀", "a key longer than fifteen", "e", "f", "g", "h", "i", "j", "k", "l",
                    "m", "n", "o", "p"},
                   {"naïve", "Ελλάδα Ελλάδα Ελλάδα", "😀😀😀😀😀😀😀😀", "café", "", "6", "7", "8", "9", "10", "11",
                    "12", "13", "14", "15", "16"},
                   {"café"}};
    // Enough objects for two-byte references and offsets, then for four.
    QTest::newRow("hundreds of objects") << generated(120, 4, 300, "v");
    QTest::newRow("a hundred thousand objects") << generated(20000, 6, 100000, "value number ");
    QTest::newRow("few values repeated") << generated(3000, 5, 7, "");
    QTest::newRow("text to escape, keys out of UTF-16 order")
        << CSVRows{{"b&", "\uff5e", "😀", "<a>"}, {"x & y", "<tag>", "\"q\" 'a'\n\tz", "]]>"}, {"\r\n", "\\"}};
}

}  // namespace

class TestCSVBinaryWriter : public QObject {
    Q_OBJECT
private slots:
    void sameBytesAsTheTreeWriter_data() { addRows(); }
    void sameBytesAsTheTreeWriter() {
        QFETCH(CSVRows, rows);
        const QByteArray records = bytes(writeBinaryPlist(rows, CSVPlistShape::Records));
        QVERIFY(records.startsWith("bplist00"));
        QCOMPARE(records, bytes(plist::writeBinary(CSVParser::convertParsedCSVArrayToArrayOfDictionaries(rows))));

        const QByteArray asRows = bytes(writeBinaryPlist(rows, CSVPlistShape::Rows));
        QVERIFY(asRows.startsWith("bplist00"));
        QCOMPARE(asRows, bytes(plist::writeBinary(CSVParser::propertyListFromRows(rows))));
    }

    // The de-duplication table's key (drawn per process) never shows in the
    // output: the same bytes under two keys.
    void sameBytesWhateverTheHashKey_data() { sameBytesAsTheTreeWriter_data(); }
    void sameBytesWhateverTheHashKey() {
        QFETCH(CSVRows, rows);
        const plist::HashKey saved = plist::hashKey();
        for (const CSVPlistShape shape : {CSVPlistShape::Records, CSVPlistShape::Rows}) {
            plist::setHashKeyForTesting({1, 2});
            const QByteArray first = bytes(writeBinaryPlist(rows, shape));
            plist::setHashKeyForTesting({0x9e3779b97f4a7c15ull, 0xbf58476d1ce4e5b9ull});
            const QByteArray second = bytes(writeBinaryPlist(rows, shape));
            plist::setHashKeyForTesting(saved);
            QVERIFY(first.startsWith("bplist00"));
            QCOMPARE(second, first);
        }
    }

    void sameTextAsTheTreeWriters_data() { addRows(); }
    void sameTextAsTheTreeWriters() {
        QFETCH(CSVRows, rows);
        const plist::JsonOptions compact{false, false};
        const plist::Value records = CSVParser::convertParsedCSVArrayToArrayOfDictionaries(rows);
        const plist::Value asRows = CSVParser::propertyListFromRows(rows);
        QCOMPARE(bytes(writeTextPlist(rows, CSVPlistShape::Records, plist::Format::Xml)), bytes(plist::writeXml(records)));
        QCOMPARE(bytes(writeTextPlist(rows, CSVPlistShape::Rows, plist::Format::Xml)), bytes(plist::writeXml(asRows)));
        QCOMPARE(bytes(writeTextPlist(rows, CSVPlistShape::Records, plist::Format::Json)),
                 bytes(plist::writeJson(records, compact)));
        QCOMPARE(bytes(writeTextPlist(rows, CSVPlistShape::Rows, plist::Format::Json)),
                 bytes(plist::writeJson(asRows, compact)));
    }

    // A cell that is not UTF-8 (the reader never makes one) fails the write
    // instead of becoming a malformed file, with the tree writers' message.
    void invalidTextFailsAsTheTreeWritersFail() {
        const CSVRows rows{{"a"}, {"ok"}, {"\xC3("}};
        const plist::Value records = CSVParser::convertParsedCSVArrayToArrayOfDictionaries(rows);
        QCOMPARE(bytes(writeTextPlist(rows, CSVPlistShape::Records, plist::Format::Xml)), bytes(plist::writeXml(records)));
        QCOMPARE(bytes(writeTextPlist(rows, CSVPlistShape::Records, plist::Format::Json)),
                 bytes(plist::writeJson(records, {})));
    }

    // A stop check that answers true ends the writing at that look, in any of
    // its passes (the looks come every few thousand rows or cells, and while
    // the de-duplication table grows); one that never does changes nothing.
    void aStopEndsTheWriting() {
        const CSVRows rows = generated(20000, 6, 100000, "value number ");
        int looks = 0;
        const auto whole = writeBinaryPlist(rows, CSVPlistShape::Rows, [&] { return ++looks == 0; });
        QCOMPARE(bytes(whole), bytes(writeBinaryPlist(rows, CSVPlistShape::Rows)));
        const int allLooks = looks;
        QVERIFY2(allLooks >= 12, qPrintable(QString::number(allLooks)));

        for (const int stopAtLook : {1, allLooks / 3, allLooks / 2, allLooks - 1, allLooks}) {
            looks = 0;
            const auto written =
                writeBinaryPlist(rows, CSVPlistShape::Rows, [&] { return ++looks == stopAtLook; });
            QCOMPARE(looks, stopAtLook);
            QCOMPARE(bytes(written), QByteArray("error: ") + kBinaryWriteStoppedText);
        }
    }

    void invalidTextFails() {
        const CSVRows rows{{"a"}, {"ok"}, {"\xC3("}};
        const auto written = writeBinaryPlist(rows, CSVPlistShape::Records);
        QVERIFY(!written.ok());
        QCOMPARE(QString::fromStdString(written.error().message), QString("a string is not valid UTF-8"));
    }
};

QTEST_GUILESS_MAIN(TestCSVBinaryWriter)
#include "tst_csvbinarywriter.moc"

// The stream check of UTF-8 (UTF8StreamCheck) against the standard's table of
// well-formed byte sequences, whatever the pieces the stream comes in, and
// the CSV reader that relies on it: cells give the same text as when each
// is decoded on its own.
#include "CSVTestSupport.h"
#include "csv/CSVCellStringFromBytes.h"
#include "csv/UTF8.h"
#include "csv/UTF8StreamCheck.h"

#include <QtTest>

#include <random>

using namespace corvane::csv;

namespace {

// Well-formed UTF-8 as the Unicode standard tables it (Table 3-7), written
// out range by range: the oracle, independent of both checks under test.
bool wellFormed(std::string_view text) {
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t n = text.size();
    const auto in = [](unsigned char b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        std::size_t length = 0;
        unsigned secondLo = 0x80, secondHi = 0xBF;
        if (b <= 0x7F) length = 1;
        else if (in(b, 0xC2, 0xDF)) length = 2;
        else if (b == 0xE0) length = 3, secondLo = 0xA0;
        else if (in(b, 0xE1, 0xEC) || in(b, 0xEE, 0xEF)) length = 3;
        else if (b == 0xED) length = 3, secondHi = 0x9F;
        else if (b == 0xF0) length = 4, secondLo = 0x90;
        else if (in(b, 0xF1, 0xF3)) length = 4;
        else if (b == 0xF4) length = 4, secondHi = 0x8F;
        else return false;
        if (i + length > n) return false;
        if (length > 1 && !in(p[i + 1], secondLo, secondHi)) return false;
        for (std::size_t k = 2; k < length; ++k)
            if (!in(p[i + k], 0x80, 0xBF)) return false;
        i += length;
    }
    return true;
}

bool streamCheck(std::string_view text, std::size_t piece) {
    UTF8StreamCheck check;
    for (std::size_t at = 0; at < text.size(); at += piece)
        check.add(reinterpret_cast<const unsigned char *>(text.data()) + at, std::min(piece, text.size() - at));
    check.finish();
    return check.valid();
}

// Every byte at a boundary of the table's ranges, and ASCII.
const unsigned char kEdgeBytes[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                    0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};

}  // namespace

class TestUTF8StreamCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!UTF8StreamCheck::available()) QSKIP("no stream check on this processor; cells are checked one by one");
    }

    // Every sequence of up to four edge bytes, at every place around the
    // first block's end (where the check looks back into the block before),
    // followed by ASCII or ending the stream.
    void agreesWithTheTableOnEverySequence() {
        std::string text;
        const std::size_t kinds = std::size(kEdgeBytes);
        for (std::size_t length = 1; length <= 4; ++length) {
            std::size_t count = 1;
            for (std::size_t k = 0; k < length; ++k) count *= kinds;
            for (std::size_t code = 0; code < count; ++code) {
                std::string sequence;
                for (std::size_t k = 0, rest = code; k < length; ++k, rest /= kinds) sequence += char(kEdgeBytes[rest % kinds]);
                for (std::size_t at = length == 4 ? 11 : 0; at <= 17; ++at) {
                    for (const bool atEnd : {false, true}) {
                        text.assign(at, 'a');
                        text += sequence;
                        if (!atEnd) text += "zz";
                        const bool expected = wellFormed(text);
                        if (streamCheck(text, text.size()) != expected || isValidUTF8(text) != expected)
                            QFAIL(qPrintable(QStringLiteral("sequence %1 at %2%3: expected %4")
                                                 .arg(QString::fromLatin1(QByteArray::fromStdString(sequence).toHex(' ')))
                                                 .arg(at)
                                                 .arg(atEnd ? " at the end" : "")
                                                 .arg(expected ? "valid" : "invalid")));
                    }
                }
            }
        }
    }

    // Streams of characters of every length with now and then a broken one,
    // added in pieces of every size: the verdict never depends on the
    // pieces, and what is settled before the end is right as far as it goes.
    void piecesAndSettledBytes() {
        std::mt19937 random(20261214);
        const std::string characters[] = {"a", ",", "\xC3\xA9", "\xDF\xBF", "\xE6\x9D\xB1", "\xEF\xBF\xBF",
                                          "\xED\x9F\xBF", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF"};
        const std::string broken[] = {"\xC3", "\xE6\x9D", "\xF0\x9F\x98", "\x80", "\xC0\xAF", "\xED\xA0\x80",
                                      "\xF4\x90\x80\x80", "\xFF", "\xE0\x9F\xBF"};
        for (int round = 0; round < 3000; ++round) {
            std::string text;
            const int count = int(random() % 60);
            for (int k = 0; k < count; ++k) {
                if (random() % 40 == 0) text += broken[random() % std::size(broken)];
                else text += characters[random() % std::size(characters)];
            }
            const bool expected = wellFormed(text);
            UTF8StreamCheck check;
            std::size_t added = 0;
            while (added < text.size()) {
                const std::size_t piece = std::min<std::size_t>(1 + random() % 40, text.size() - added);
                check.add(reinterpret_cast<const unsigned char *>(text.data()) + added, piece);
                added += piece;
                if (check.valid()) QCOMPARE(check.settled() + check.heldBack(), std::uint64_t(added));
                if (!check.valid()) {
                    QVERIFY2(!expected, qPrintable(QStringLiteral("round %1: failed early on a valid stream").arg(round)));
                    break;  // an invalid stream stays invalid: nothing more to settle
                }
                // Up to any settled ASCII byte, the text so far is valid.
                for (std::size_t p = 0; p < check.settled(); ++p)
                    if (static_cast<unsigned char>(text[p]) < 0x80)
                        QVERIFY2(wellFormed(std::string_view(text).substr(0, p)),
                                 qPrintable(QStringLiteral("round %1: up to %2 called valid").arg(round).arg(p)));
            }
            check.finish();
            QCOMPARE(check.valid(), expected);
            if (expected) QCOMPARE(check.settled(), std::uint64_t(text.size()));
        }
    }

    // The reader takes cells that end before the checked part's end as
    // valid without checking them: every cell must read as it does when it
    // is decoded alone, for reads of every size, with the stream turning
    // invalid partway (a Windows-1252 cell), a character cut off at the end
    // of the file, and quoted cells.
    void cellsReadAsWhenDecodedAlone_data() {
        QTest::addColumn<QByteArray>("cells");  // cells separated by "|", rows by "/"
        QTest::addColumn<int>("delimiter");
        QTest::newRow("valid throughout") << QByteArray("Zoë|東京|\"a, \"\"é\"\"\"/😀|x|ü/end") << int(',');
        QTest::newRow("invalid partway") << QByteArray("Zoë|東京/Caf\xE9|Müller/na\xC3\xAFve|\"q\xE9\"") << int(',');
        QTest::newRow("cut off at the end") << QByteArray("Zoë|東京/last|\xE6\x9D") << int(',');
        QTest::newRow("cut off before a delimiter") << QByteArray("a\xE6\x9D|b/c|d") << int(',');
        QTest::newRow("surrogate") << QByteArray("é|\xED\xA0\x80|x") << int(',');
        // A delimiter beyond ASCII can be part of a character: the stream is
        // valid throughout ("©", "é") while the cells around the delimiter are
        // not. The runs of letters make the cells end where the stream is
        // already checked when the whole file is one read.
        QTest::newRow("delimiter A9 ends a character") << QByteArray::fromStdString(std::string(36, 'a') + "\xC2|" + std::string(38, 'b') + "/zz") << 0xA9;
        QTest::newRow("delimiter C3 starts a character") << QByteArray::fromStdString("x|\xA9" + std::string(60, 'y') + "/東") << 0xC3;
    }
    void cellsReadAsWhenDecodedAlone() {
        QFETCH(QByteArray, cells);
        QFETCH(int, delimiter);
        std::string csv, cell;
        QStringList expectedRows, rowCells;
        const std::string layout = cells.toStdString() + "/";
        for (const char c : layout) {
            if (c != '|' && c != '/') {
                cell += c;
                continue;
            }
            csv += cell;
            csv += c == '|' ? char(delimiter) : '\n';
            bool quoted = false, lossy = false;
            std::string text;
            CSVCellStringFromBytes(cell, kUTF8StringEncoding, quoted, lossy, text);
            rowCells << QString::fromStdString(csvtest::describeCell(text));
            if (c == '/') {
                expectedRows << "(" + rowCells.join(" | ") + ")";
                rowCells.clear();
            }
            cell.clear();
        }
        const QString expected = expectedRows.join(' ');
        if (QByteArray(QTest::currentDataTag()).startsWith("cut off at the end")) csv.pop_back();  // no final line break
        // Every small read size, and one that holds the whole file (short cells are never moved out then).
        std::vector<std::uint64_t> reads;
        for (std::uint64_t read = 2; read <= 40; ++read) reads.push_back(read);
        reads.push_back(4096);
        for (const std::uint64_t read : reads) {
            csvtest::LogCapture quiet;
            CSVParser parser;
            parser.setBufferSize(read);
            parser.setDelimiter(std::uint8_t(delimiter));
            const CSVRows rows = parser.parseData(csv);
            QCOMPARE(csvtest::describe(rows), expected);
        }
    }
};

QTEST_GUILESS_MAIN(TestUTF8StreamCheck)
#include "tst_utf8streamcheck.moc"

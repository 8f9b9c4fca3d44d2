/*
 * Checks a LineIndex that takes UTF-8 bytes in pieces, splits them into lines at LF, CR or CR LF,
 * and cuts lines into rows no longer than a byte limit. Each data row gives the text, the limit,
 * the expected rows and the line of each row. The test builds the index from chunks of several
 * sizes and then queries it: byte bounds of rows, UTF-16 offsets, lookups from an offset back to
 * its row and from a line to its first row, and totals. A last case checks that the longest row is
 * measured in bytes.
 */
#include "LineIndex.h"

#include <QTest>

using corvane::LineIndex;

// The rows a LineIndex finds must not depend on how the text was cut into
// chunks: every case is fed whole, byte by byte and in chunks of 2, 3 and 5.
class tst_LineIndex : public QObject {
    Q_OBJECT

private slots:
    void rowsDoNotDependOnChunks_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("maximumRowLength");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QList<int>>("lineOfRow");

        // A limit far longer than any text here, so only the rows given a limit of 4 ever cut a
        // line.
        const int unlimited = 1 << 20;
        QTest::newRow("empty") << QByteArray() << unlimited << QStringList{QString()} << QList<int>{0};
        QTest::newRow("no break") << QByteArray("abc") << unlimited << QStringList{"abc"} << QList<int>{0};
        // A break at the very end still opens a new, empty final row.
        QTest::newRow("LF at the end") << QByteArray("a\n") << unlimited << QStringList{"a", ""} << QList<int>{0, 1};
        QTest::newRow("LF, CR LF, CR") << QByteArray("a\nb\r\nc\rd") << unlimited << QStringList{"a", "b", "c", "d"}
                                       << QList<int>{0, 1, 2, 3};
        // Each CR LF pair is one break, so two pairs make three rows; fed a byte at a time, the CR
        // and its LF arrive in different chunks and must still be joined.
        QTest::newRow("CR LF pairs only") << QByteArray("\r\n\r\n") << unlimited << QStringList{"", "", ""}
                                          << QList<int>{0, 1, 2};
        // A CR not followed by LF is a break on its own; the CR LF after it is the second.
        QTest::newRow("CR then CR LF") << QByteArray("\r\r\nx") << unlimited << QStringList{"", "", "x"}
                                       << QList<int>{0, 1, 2};
        // Only CR then LF is joined: LF then CR are two breaks with an empty row between them.
        QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << unlimited << QStringList{"a", "", "b"}
                                             << QList<int>{0, 1, 2};
        // A final CR is a break even though no LF can follow it any more.
        QTest::newRow("CR at the very end") << QByteArray("a\r") << unlimited << QStringList{"a", ""}
                                            << QList<int>{0, 1};
        // The third row starts at byte 10 but at UTF-16 offset 7, since é takes two bytes but one
        // unit and the emoji four bytes but two units.
        QTest::newRow("non-ASCII") << QString::fromUtf8("é\n😀x\r\n日本").toUtf8() << unlimited
                                   << QStringList{"é", QString::fromUtf8("😀x"), QString::fromUtf8("日本")}
                                   << QList<int>{0, 1, 2};
        QTest::newRow("long line cut into rows") << QByteArray("abcdefghij\nxy") << 4
                                                 << QStringList{"abcd", "efgh", "ij", "xy"} << QList<int>{0, 0, 0, 1};
        // Each é is two bytes, so the first row holds two of them; in "a😀b" byte 4 falls inside
        // the emoji, so the row runs on to the next character start at byte 5, one past the limit.
        QTest::newRow("cut only before a character") << QString::fromUtf8("ééé\na😀b").toUtf8() << 4
                                                     << QStringList{"éé", "é", QString::fromUtf8("a😀"), "b"}
                                                     << QList<int>{0, 0, 1, 1};
        // A line exactly as long as the limit gets no extra empty row after it.
        QTest::newRow("row exactly at the length") << QByteArray("abcd\nefgh") << 4 << QStringList{"abcd", "efgh"}
                                                   << QList<int>{0, 1};
    }

    void rowsDoNotDependOnChunks() {
        QFETCH(QByteArray, text);
        QFETCH(int, maximumRowLength);
        QFETCH(QStringList, rows);
        QFETCH(QList<int>, lineOfRow);

        // The last size, one more than the text, feeds it whole in a single chunk; for empty text
        // nothing is appended at all.
        for (qsizetype chunkSize : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(5), text.size() + 1}) {
            const QByteArray where = "chunks of " + QByteArray::number(chunkSize);
            LineIndex index(maximumRowLength);
            for (qsizetype start = 0; start < text.size(); start += chunkSize)
                index.append(QByteArrayView(text).sliced(start, std::min(chunkSize, text.size() - start)));
            QCOMPARE(index.textSize(), text.size());
            QStringList found;
            for (qsizetype row = 0; row < index.rowCount(); ++row) {
                // Rows are end-exclusive byte ranges of the original text, and since the expected
                // rows hold no CR or LF, rowEnd stops before the break.
                found << QString::fromUtf8(text.mid(index.rowStart(row), index.rowEnd(row) - index.rowStart(row)));
                // UTF-16 offsets are what the decoded text before the row counts.
                QVERIFY2(index.rowUtf16Start(row) == QString::fromUtf8(text.left(index.rowStart(row))).size(),
                         where.constData());
                // Each row's own start, in bytes or in UTF-16 units, must map back to that same
                // row.
                QVERIFY2(index.rowAt(index.rowStart(row)) == row, where.constData());
                QVERIFY2(index.rowAtUtf16(index.rowUtf16Start(row)) == row, where.constData());
                QVERIFY2(index.lineOfRow(row) == lineOfRow.value(row), where.constData());
                // Only the first row of each line is checked against firstRowOfLine; later rows of
                // a cut line share that line.
                if (row == 0 || index.lineOfRow(row - 1) != index.lineOfRow(row))
                    QVERIFY2(index.firstRowOfLine(index.lineOfRow(row)) == row, where.constData());
            }
            QVERIFY2(found == rows, qPrintable(where + ": " + found.join(QLatin1Char('|')).toUtf8()));
            // A case listing no rows would still expect one line.
            QCOMPARE(index.lineCount(), lineOfRow.isEmpty() ? 1 : lineOfRow.last() + 1);
            QCOMPARE(index.utf16Size(), QString::fromUtf8(text).size());
            // The room reserved ahead (and counted by the viewer's memory check) is never short.
            QVERIFY(LineIndex::rowCountBound(text, maximumRowLength) >= index.rowCount());
        }
    }

    // The rows are 2, 6 and 3 bytes long; the CR LF after the second is not counted, so the
    // longest is 6.
    void longestRowIsMeasuredInBytes() {
        LineIndex index;
        index.append("ab\nabcdef\r\nabc");
        QCOMPARE(index.longestRowLength(), 6);
    }
};

QTEST_GUILESS_MAIN(tst_LineIndex)
#include "tst_LineIndex.moc"

#include "PlainTextDocumentReader.h"
#include "TextSearch.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvane;

using Offsets = QList<qint64>;

class tst_TextSearch : public QObject {
    Q_OBJECT

private slots:
    void findsEveryMatchAsUtf16Offsets_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<int>("blockSize");
        QTest::addColumn<Offsets>("expected");

        QTest::newRow("in one chunk") << QByteArray("one two one") << QStringLiteral("one") << true << 1024 << Offsets{0, 8};
        QTest::newRow("needle split across chunks") << QByteArray("abcdefgh") << QStringLiteral("def") << true << 4 << Offsets{3};
        QTest::newRow("a chunk per byte") << QByteArray("xxabcxabc") << QStringLiteral("abc") << true << 1 << Offsets{2, 6};
        QTest::newRow("match ending a chunk") << QByteArray("abcdabcd") << QStringLiteral("abcd") << true << 4 << Offsets{0, 4};
        QTest::newRow("overlapping") << QByteArray("aaaa") << QStringLiteral("aa") << true << 1024 << Offsets{0, 1, 2};
        QTest::newRow("overlapping across chunks") << QByteArray("aaaaa") << QStringLiteral("aaa") << true << 2 << Offsets{0, 1, 2};
        // Chunks of 3 bytes would cut "É" (2 bytes) in half; the cut moves to the next character.
        QTest::newRow("case folded, non-ASCII") << QByteArray("Été été ÉTÉ") << QStringLiteral("été") << false << 3 << Offsets{0, 4, 8};
        QTest::newRow("case kept, non-ASCII") << QByteArray("Été été ÉTÉ") << QStringLiteral("été") << true << 3 << Offsets{4};
        QTest::newRow("upper-case needle folded") << QByteArray("zoë ZOË") << QStringLiteral("ZOË") << false << 2 << Offsets{0, 4};
        // An emoji is two UTF-16 units and four bytes.
        QTest::newRow("offsets after a surrogate pair") << QByteArray("😀x😀x") << QStringLiteral("x") << true << 1 << Offsets{2, 5};
        QTest::newRow("needle with a surrogate pair") << QByteArray("a😀b😀") << QStringLiteral("😀") << true << 1 << Offsets{1, 4};
        QTest::newRow("line breaks") << QByteArray("key\r\nkey\nkey") << QStringLiteral("key") << true << 4 << Offsets{0, 5, 9};
        QTest::newRow("no match") << QByteArray("nothing here") << QStringLiteral("absent") << true << 4 << Offsets{};
        QTest::newRow("needle longer than the text") << QByteArray("ab") << QStringLiteral("abc") << true << 1 << Offsets{};
        QTest::newRow("empty needle") << QByteArray("text") << QStringLiteral("") << true << 1024 << Offsets{};
        QTest::newRow("empty text") << QByteArray() << QStringLiteral("a") << true << 1024 << Offsets{};
    }

    void findsEveryMatchAsUtf16Offsets() {
        QFETCH(QByteArray, text);
        QFETCH(QString, needle);
        QFETCH(bool, matchCase);
        QFETCH(int, blockSize);
        QFETCH(Offsets, expected);
        const std::vector<qint64> found =
            TextSearch::findAll(text, needle, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive, blockSize);
        QCOMPARE(Offsets(found.begin(), found.end()), expected);
        // Each offset is where the needle stands in the decoded text.
        const QString decoded = QString::fromUtf8(text);
        for (qint64 offset : found)
            QVERIFY(QStringView(decoded).sliced(offset, needle.size()).compare(needle, Qt::CaseInsensitive) == 0);
    }

    void stopsWhenCanceled() {
        int asked = 0;
        // Asked before each block: the second block is never searched.
        const TextSearch::Counts counts =
            TextSearch::countAll(QByteArray(64, 'a'), u"a", Qt::CaseSensitive, 8, [&asked] { return ++asked == 2; });
        QCOMPARE(counts.total, qint64(0));
        QVERIFY(counts.blocks.empty());
        QCOMPARE(asked, 2);
    }

    void aNewSearchReplacesTheRunningOne() {
        // Large enough that the first search is still running when replaced.
        QByteArray text;
        for (int i = 0; i < 200000; ++i)
            text += "<key>alpha</key><string>beta</string>\n";
        TextSearch search;
        QSignalSpy finished(&search, &TextSearch::finished);
        search.start(text, QStringLiteral("alpha"), Qt::CaseSensitive);
        search.start(text, QStringLiteral("BETA"), Qt::CaseInsensitive);
        QVERIFY(search.isRunning());
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(search.needleLength(), 4);
        QCOMPARE(search.count(), qint64(200000));
        QCOMPARE(search.matchAt(1) - search.matchAt(0), qint64(38));
        // No late result from the cancelled search arrives afterwards.
        QVERIFY(search.taskForTesting()->waitForIdle());
        QCOMPARE(finished.size(), 1);
        QVERIFY(!search.isRunning());
    }

    // The search keeps counts per block and finds matches again on demand:
    // the count, the n-th match (next and previous), the first match from an
    // offset (where a new search starts) and each row's matches (the
    // highlights) must all agree with a search of the whole decoded text,
    // while what it keeps stays small however many matches there are.
    void findsMatchesOnDemandAsAWholeSearchWould_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("matchCase");

        // A zero-filled data value: every character matches.
        const QByteArray zeros = "<data>\n" + QByteArray(3 << 20, 'A') + "\n</data>\n";
        QTest::newRow("zero-filled data, any case") << zeros << QStringLiteral("a") << false;
        QTest::newRow("zero-filled data, overlapping") << zeros << QStringLiteral("AAA") << true;
        QByteArray mixed;
        for (int i = 0; mixed.size() < (400 << 10); ++i)
            mixed += "\t<string>Été été ÉTÉ 😀x" + QByteArray::number(i) + "</string>\n";
        QTest::newRow("accents folded") << mixed << QStringLiteral("été") << false;
        QTest::newRow("accents, case kept") << mixed << QStringLiteral("ÉTÉ") << true;
        QTest::newRow("surrogate pair") << mixed << QStringLiteral("😀x1") << true;
        QTest::newRow("across line breaks") << mixed << QStringLiteral("</string>\n\t<str") << false;
        QTest::newRow("none") << mixed << QStringLiteral("absent") << false;
    }

    void findsMatchesOnDemandAsAWholeSearchWould() {
        QFETCH(QByteArray, text);
        QFETCH(QString, needle);
        QFETCH(bool, matchCase);
        const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        const QString decoded = QString::fromUtf8(text);
        std::vector<qint64> expected;
        for (qsizetype at = decoded.indexOf(needle, 0, cs); at >= 0; at = decoded.indexOf(needle, at + 1, cs))
            expected.push_back(at);

        TextSearch search;
        QSignalSpy finished(&search, &TextSearch::finished);
        search.start(text, needle, cs);
        QVERIFY(finished.wait(30000));
        QCOMPARE(search.count(), qint64(expected.size()));
        QVERIFY2(search.storageBytesForTesting() <= text.size() / 1000,
                 qPrintable(QStringLiteral("%1 bytes kept").arg(search.storageBytesForTesting())));

        // The n-th match, at both ends and spread through the text.
        const qint64 count = qint64(expected.size());
        for (qint64 index : {qint64(0), qint64(1), count / 3, count / 2 + 7, count - 2, count - 1}) {
            if (index >= 0 && index < count)
                QCOMPARE(search.matchAt(index), expected[std::size_t(index)]);
        }
        QCOMPARE(search.matchAt(count), qint64(-1));
        // The first match from an offset, at block edges and between matches.
        for (qint64 offset : {qint64(0), qint64(1), qint64(TextSearch::defaultBlockSize - 1),
                              qint64(TextSearch::defaultBlockSize), qint64(decoded.size() / 2 + 3),
                              qint64(decoded.size()) - 1, qint64(decoded.size())}) {
            const auto next = std::lower_bound(expected.begin(), expected.end(), offset);
            QCOMPARE(search.indexOfFirstMatchFrom(offset), qint64(next - expected.begin()));
        }
        // Each row's matches, for rows at the start, the middle and the end.
        const LineIndex lines = PlainTextDocumentReader::indexLines(text);
        for (qsizetype row : {qsizetype(0), qsizetype(1), lines.rowCount() / 2, lines.rowCount() / 2 + 1,
                              lines.rowCount() - 2, lines.rowCount() - 1}) {
            const qint64 rowStart = lines.rowUtf16Start(row);
            const qint64 rowEnd =
                rowStart + QString::fromUtf8(QByteArrayView(text).sliced(lines.rowStart(row), lines.rowEnd(row) - lines.rowStart(row))).size();
            QList<qint64> onRow;
            search.forEachMatchOverlapping(lines.rowStart(row), rowStart, lines.rowEnd(row),
                                           [&](qint64 offset) { onRow.append(offset); });
            QList<qint64> expectedOnRow;
            for (qint64 offset : expected) {
                if (offset < rowEnd && offset + needle.size() > rowStart)
                    expectedOnRow.append(offset);
            }
            QCOMPARE(onRow, expectedOnRow);
        }
    }
};

QTEST_MAIN(tst_TextSearch)
#include "tst_TextSearch.moc"

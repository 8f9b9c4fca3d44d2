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
        QTest::addColumn<int>("chunkSize");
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
        QFETCH(int, chunkSize);
        QFETCH(Offsets, expected);
        const std::vector<qint64> found =
            TextSearch::findAll(text, needle, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive, chunkSize);
        QCOMPARE(Offsets(found.begin(), found.end()), expected);
        // Each offset is where the needle stands in the decoded text.
        const QString decoded = QString::fromUtf8(text);
        for (qint64 offset : found)
            QVERIFY(QStringView(decoded).sliced(offset, needle.size()).compare(needle, Qt::CaseInsensitive) == 0);
    }

    void stopsWhenCanceled() {
        int asked = 0;
        const std::vector<qint64> found =
            TextSearch::findAll(QByteArray(64, 'a'), u"a", Qt::CaseSensitive, 8, [&asked] { return ++asked == 2; });
        QVERIFY(found.empty());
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
        QCOMPARE(search.matches().size(), std::size_t(200000));
        QCOMPARE(search.matches()[1] - search.matches()[0], qint64(38));
        // No late result from the cancelled search arrives afterwards.
        QTest::qWait(50);
        QCOMPARE(finished.size(), 1);
        QVERIFY(!search.isRunning());
    }
};

QTEST_MAIN(tst_TextSearch)
#include "tst_TextSearch.moc"

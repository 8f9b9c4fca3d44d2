/*
 * Checks PlainTextDocumentReader, which turns a file's bytes into UTF-8 text with a line index, or
 * into a failure carrying a description and a reason. decode is tried on bytes alone: byte order
 * marks, UTF-8 with a Latin-1 fallback, and refusal of anything holding a NUL. readFileAtPath is
 * tried on real files in temporary directories: missing, non-regular and unreadable files, the
 * memory check against a given number of available bytes, running out of address space, and the
 * callback that hands over a preview of the first lines of large text files and of binary property
 * lists shown as XML.
 */
#include "BinaryPropertyListText.h"
#include "PlainTextDocumentReader.h"
#include "plist/Codec.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using corvane::PlainTextDocumentReader::Encoding;
namespace PlainTextDocumentReader = corvane::PlainTextDocumentReader;

// Lets Encoding be a QTest data column.
Q_DECLARE_METATYPE(corvane::PlainTextDocumentReader::Encoding)

class tst_PlainTextDocumentReader : public QObject {
    Q_OBJECT

private slots:
    void decodesByTheTextRule_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Encoding>("encoding");

        // Holds characters of two and three UTF-8 bytes, none needing a surrogate pair, so the
        // UTF-16 rows below can be built one QChar at a time.
        const QString accented = QStringLiteral("<string>Zoë – ☃</string>\n");
        QTest::newRow("UTF-8 without a mark") << accented.toUtf8() << true << accented << Encoding::UTF8;
        // The three-byte mark is dropped from the text but still decides UTF-8.
        QTest::newRow("UTF-8 mark is not text") << QByteArray("\xEF\xBB\xBF") + accented.toUtf8() << true
                                                << accented << Encoding::UTF8;
        // Empty input succeeds, as empty UTF-8 text.
        QTest::newRow("empty file") << QByteArray() << true << QString() << Encoding::UTF8;

        // Each UTF-16 unit goes low byte first after the FF FE mark.
        QByteArray utf16LE("\xFF\xFE", 2);
        for (QChar c : accented) {
            utf16LE.append(char(c.unicode() & 0xFF));
            utf16LE.append(char(c.unicode() >> 8));
        }
        QTest::newRow("UTF-16 little-endian mark") << utf16LE << true << accented << Encoding::UTF16LittleEndian;
        // Here each unit goes high byte first after the FE FF mark.
        QByteArray utf16BE("\xFE\xFF", 2);
        for (QChar c : accented) {
            utf16BE.append(char(c.unicode() >> 8));
            utf16BE.append(char(c.unicode() & 0xFF));
        }
        QTest::newRow("UTF-16 big-endian mark") << utf16BE << true << accented << Encoding::UTF16BigEndian;
        // After the mark "a\0" is one little-endian unit for a; the lone byte left over becomes
        // U+FFFD instead of failing the file.
        QTest::newRow("UTF-16 odd trailing byte is kept as a replacement")
            << QByteArray("\xFF\xFE" "a\0b", 5) << true << QStringLiteral("a\uFFFD") << Encoding::UTF16LittleEndian;

        // These bytes are not valid UTF-8, so the whole file is read as Latin-1, one character per
        // byte.
        QTest::newRow("invalid UTF-8 falls back to Latin-1")
            << QByteArray("caf\xE9 na\xEFve") << true << QStringLiteral("café naïve") << Encoding::Latin1;
        // A sequence cut off at the end counts as invalid, so its two bytes become two Latin-1
        // characters.
        QTest::newRow("truncated UTF-8 sequence is Latin-1")
            << QByteArray("ab\xE2\x98") << true << QStringLiteral("ab\u00E2\u0098") << Encoding::Latin1;
        // With the UTF-8 mark there is no fallback: the bad byte becomes U+FFFD and the rest stays
        // UTF-8.
        QTest::newRow("declared UTF-8 stays UTF-8 with a bad byte")
            << QByteArray("\xEF\xBB\xBF" "a\xFF" "b") << true << QStringLiteral("a\uFFFDb") << Encoding::UTF8;

        // decode refuses a binary list with the same NUL reason as any other file, rather than
        // converting it.
        QTest::newRow("binary property list is refused")
            << QByteArray("bplist00\xD1\x01\x02QaQb\x08\x0B\x0D\x00\x00\x00\x00\x00\x00\x01\x01", 26) << false
            << QString() << Encoding::None;
        // A single NUL fails the whole file, even when the rest is valid UTF-8.
        QTest::newRow("one NUL in otherwise valid text is refused")
            << QByteArray("<plist>\0</plist>", 16) << false << QString() << Encoding::None;
        // A NUL character decoded from UTF-16 is refused as well, not only a zero byte in UTF-8.
        QTest::newRow("UTF-16 holding a NUL character is refused")
            << QByteArray("\xFF\xFE" "a\0\0\0", 6) << false << QString() << Encoding::None;
    }

    void decodesByTheTextRule() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, succeeds);
        QFETCH(QString, text);
        QFETCH(Encoding, encoding);

        // The name appears only in messages, and every failure must quote it.
        const auto result = PlainTextDocumentReader::decode(bytes, QStringLiteral("Sample.plist"));
        QCOMPARE(result.succeeded, succeeds);
        QCOMPARE(result.encoding, encoding);
        if (succeeds) {
            // text is a byte array holding UTF-8 whatever the source encoding, so it is compared
            // after decoding.
            QCOMPARE(QString::fromUtf8(result.text), text);
            QVERIFY(result.errorDescription.isEmpty());
        } else {
            // On failure no text is kept, the encoding is None, and both the description and the
            // reason are filled.
            QVERIFY(result.text.isEmpty());
            QVERIFY2(result.errorDescription.contains(QStringLiteral("“Sample.plist”")),
                     qPrintable(result.errorDescription));
            QVERIFY(result.errorDescription.contains(QStringLiteral("isn’t a text file")));
            QVERIFY(result.errorReason.contains(QStringLiteral("NUL")));
        }
    }

    void readsFilesAndRefusesWhatCannotBeShown() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        const QString textPath = dir.filePath(QStringLiteral("Info.plist"));
        const QByteArray xml = "<?xml version=\"1.0\"?>\r\n<plist><dict/></plist>\r\n";
        QFile textFile(textPath);
        QVERIFY(textFile.open(QIODevice::WriteOnly));
        textFile.write(xml);
        textFile.close();
        const auto text = PlainTextDocumentReader::readFileAtPath(textPath);
        QVERIFY(text.succeeded);
        // The bytes come back unchanged, CR LF endings included.
        QCOMPARE(text.text, xml);
        // The final CR LF opens a third, empty line.
        QCOMPARE(text.lines.lineCount(), 3);

        const auto missing = PlainTextDocumentReader::readFileAtPath(dir.filePath(QStringLiteral("Gone.plist")));
        QVERIFY(!missing.succeeded);
        QVERIFY(missing.errorDescription.contains(QStringLiteral("“Gone.plist”")));
        QVERIFY(missing.errorDescription.contains(QStringLiteral("no such file")));

        // A directory is refused for its type, not for a failed read.
        const auto folder = PlainTextDocumentReader::readFileAtPath(dir.path());
        QVERIFY(!folder.succeeded);
        QVERIFY(folder.errorDescription.contains(QStringLiteral("isn’t a regular file")));

        // A FIFO would block a reader forever; it must be refused before opening.
        const QString fifoPath = dir.filePath(QStringLiteral("pipe.plist"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifoPath).constData(), 0600), 0);
        const auto fifo = PlainTextDocumentReader::readFileAtPath(fifoPath);
        QVERIFY(!fifo.succeeded);
        QVERIFY(fifo.errorDescription.contains(QStringLiteral("isn’t a regular file")));
        // A device never ends, even behind a link with a document's name.
        const QString zerosPath = dir.filePath(QStringLiteral("zeros.plist"));
        // The link carries a document's name; it is refused for what it points to.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), zerosPath));
        const auto zeros = PlainTextDocumentReader::readFileAtPath(zerosPath);
        QVERIFY(!zeros.succeeded);
        QVERIFY(zeros.errorDescription.contains(QStringLiteral("isn’t a regular file")));

        // Sparse, so the test costs no disk space: far more than the memory
        // available, so it is refused before it is read.
        const QString hugePath = dir.filePath(QStringLiteral("huge.plist"));
        QFile huge(hugePath);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // 1 << 42 bytes is 4 TiB, beyond any machine's memory, and the reason states what would be
        // needed against what there is.
        QVERIFY(huge.resize(qint64(1) << 42));
        huge.close();
        const auto tooLarge = PlainTextDocumentReader::readFileAtPath(hugePath);
        QVERIFY(!tooLarge.succeeded);
        QCOMPARE(tooLarge.errorDescription, QStringLiteral("The file “huge.plist” is too large to show."));
        QVERIFY(tooLarge.errorReason.contains(QStringLiteral("but only")));

        QFile unreadable(dir.filePath(QStringLiteral("secret.plist")));
        QVERIFY(unreadable.open(QIODevice::WriteOnly));
        unreadable.write("<plist/>");
        unreadable.close();
        // The owner may write but not read, so opening it for reading fails.
        QVERIFY(unreadable.setPermissions(QFileDevice::WriteOwner));
        if (::geteuid() != 0) { // root reads anything
            const auto denied = PlainTextDocumentReader::readFileAtPath(unreadable.fileName());
            QVERIFY(!denied.succeeded);
            QVERIFY(denied.errorDescription.contains(QStringLiteral("couldn’t be opened")));
            QVERIFY(!denied.errorReason.isEmpty());
        }
    }

    // The line index costs memory for every row: a file of short rows needs
    // far more than twice its size, a file of long rows of the same size does not.
    void theMemoryCheckCountsTheRows_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("fits");
        // 200000 rows of "a\n" make 400000 bytes, whose row offsets cost far more than the text
        // itself.
        const qsizetype rows = 200000;
        QByteArray shortRows;
        for (qsizetype i = 0; i < rows; ++i)
            shortRows += "a\n";
        QTest::newRow("short rows") << shortRows << false;
        // A lone CR ends a row too, so the check must count CR as well as LF.
        QTest::newRow("short rows ended by CR") << QByteArray(shortRows).replace("\n", "\r") << false;
        QByteArray longRows;
        // Rows of 1000 bytes, cut to the same 400000 bytes, give about 400 rows, hence the bound
        // of 1000 below.
        while (longRows.size() < shortRows.size())
            longRows += QByteArray(999, 'a') + "\n";
        QTest::newRow("long rows") << longRows.first(shortRows.size()) << true;
    }

    void theMemoryCheckCountsTheRows() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, fits);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("rows.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // Room for the text twice over and a megabyte besides.
        const qint64 available = bytes.size() * PlainTextDocumentReader::memoryPerFileByte + (1 << 20);
        // The given number of bytes replaces the system's own figure.
        const auto result = PlainTextDocumentReader::readFileAtPath(file.fileName(), available);
        QCOMPARE(result.succeeded, fits);
        if (fits) {
            QVERIFY(result.lines.rowCount() < 1000);
            return;
        }
        QCOMPARE(result.errorDescription, QStringLiteral("The file “rows.txt” is too large to show."));
        const QRegularExpressionMatch figures =
            QRegularExpression(QStringLiteral("about (\\d+) MB of memory, but only (\\d+) MB are available"))
                .match(result.errorReason);
        QVERIFY2(figures.hasMatch(), qPrintable(result.errorReason));
        // At least each row's two offsets (eight bytes each) on top of the text.
        const qint64 rows = bytes.count('\n') + bytes.count('\r');
        const qint64 atLeast = bytes.size() * PlainTextDocumentReader::memoryPerFileByte + rows * 16;
        QVERIFY2(figures.captured(1).toLongLong() << 20 >= atLeast, qPrintable(result.errorReason));
        // The available figure is rounded up to whole megabytes: 1048577 bytes would be reported
        // as 2 MB.
        QCOMPARE(figures.captured(2).toLongLong(), (available + (1 << 20) - 1) >> 20);
        // With that much memory it is shown.
        QVERIFY(PlainTextDocumentReader::readFileAtPath(file.fileName(), figures.captured(1).toLongLong() << 20).succeeded);
    }

    // Out of memory the file fails with a message, and the program goes on:
    // the address space is limited to a little more than in use, so that
    // reading a large (sparse) file cannot get its buffer.
    void outOfMemoryFailsTheFile() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer's shadow memory exceeds any address-space limit");
#endif
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString largePath = dir.filePath(QStringLiteral("large.plist"));
        QFile large(largePath);
        QVERIFY(large.open(QIODevice::WriteOnly));
        // 128 MiB, sparse, reads as zero bytes.
        QVERIFY(large.resize(qint64(128) << 20));
        large.close();

        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly))
            QSKIP("the size of the address space in use is not known here");
        // The first field of statm is the address space in use, in pages; times the page size it
        // is bytes.
        const rlim_t inUse = rlim_t(statm.readAll().split(' ').value(0).toULongLong()) * rlim_t(::sysconf(_SC_PAGESIZE));
        QVERIFY(inUse > 0);
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_AS, &saved), 0);
        rlimit tight = saved;
        // Only 32 MiB above what is in use, so a 128 MiB buffer cannot be had.
        tight.rlim_cur = inUse + (rlim_t(32) << 20);
        QCOMPARE(::setrlimit(RLIMIT_AS, &tight), 0);
        // The memory check goes by the system's memory, which a limit on the
        // address space does not change: it is left out here.
        const auto result = PlainTextDocumentReader::readFileAtPath(largePath, -1);
        // The limit goes back before any check, since a failing check returns from the test and
        // would leave the process limited.
        QCOMPARE(::setrlimit(RLIMIT_AS, &saved), 0);

        QVERIFY(!result.succeeded);
        QCOMPARE(result.errorDescription, QStringLiteral("There is not enough memory to read “large.plist”."));
        QVERIFY(!result.errorReason.isEmpty());
        // With the memory back, the same file is read (and refused for its NUL bytes).
        QVERIFY(PlainTextDocumentReader::readFileAtPath(largePath).errorDescription.contains(
            QStringLiteral("isn’t a text file")));
    }

    // Large text files show their first lines while the rest is checked and
    // indexed; the finished text begins with them unless the rest shows the
    // file was not UTF-8 after all.
    void largeTextFilesArePreviewed_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("previewed");
        QTest::addColumn<bool>("finishedTextBeginsWithIt");
        QByteArray lines;
        // Numbered lines are added until the text is at least three previews long.
        while (lines.size() < 3 * PlainTextDocumentReader::previewSize)
            lines += "\t<string>Zoë " + QByteArray::number(lines.size()) + "</string>\n";
        QTest::newRow("UTF-8") << lines << true << true;
        // The mark is left out of both the preview and the finished text, so one still begins with
        // the other.
        QTest::newRow("UTF-8 with its mark") << "\xEF\xBB\xBF" + lines << true << true;
        // A Latin-1 byte far past the preview makes the whole file Latin-1, so the finished text
        // re-encodes the UTF-8 "ë" bytes as two characters and no longer begins with the preview.
        QTest::newRow("Latin 1 past the start") << lines + "caf\xE9\n" << true << false;
        // A file of exactly previewSize bytes is not large enough for a preview.
        QTest::newRow("small") << lines.first(PlainTextDocumentReader::previewSize) << false << false;
        // UTF-16 files get no preview.
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFE") + QByteArray(3 * PlainTextDocumentReader::previewSize, 'a')
                                << false << false;
        // With no line break there is no whole first line to show.
        QTest::newRow("one long line") << QByteArray(3 * PlainTextDocumentReader::previewSize, 'a') << false << false;
    }

    void largeTextFilesArePreviewed() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, previewed);
        QFETCH(bool, finishedTextBeginsWithIt);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("text.plist")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QList<PlainTextDocumentReader::Result> previews;
        const auto result = PlainTextDocumentReader::readFileAtPath(
            file.fileName(), -1, [&](PlainTextDocumentReader::Result preview) { previews.append(std::move(preview)); });
        QVERIFY(result.succeeded);
        QCOMPARE(previews.size(), previewed ? 1 : 0);
        if (!previewed)
            return;
        const QByteArray &first = previews.first().text;
        // A preview ends on a line break and stays under half of the finished text.
        QVERIFY(first.endsWith('\n'));
        QVERIFY(first.size() < result.text.size() / 2);
        // One row more than its LF count: the last row is the empty one after its final LF.
        QCOMPARE(previews.first().lines.rowCount(), first.count('\n') + 1);
        QCOMPARE(result.text.startsWith(first), finishedTextBeginsWithIt);
    }

    // A binary list's XML takes a while to make: its first whole lines come
    // first, once, and the finished text begins with them.
    void aBinaryListsFirstLinesArePreviewed() {
        corvane::plist::Array items;
        // Several megabytes of XML: the codec hands its text over a megabyte at a time.
        for (int i = 0; i < 120000; ++i)
            items.emplace_back(corvane::plist::Value("item number " + std::to_string(i)));
        // writeBinary reports failure in its Result, so it is checked before value is read.
        const corvane::plist::Result<std::string> binary = corvane::plist::writeBinary(corvane::plist::Value(std::move(items)));
        QVERIFY(binary.ok());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("list.bplist")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(binary.value().data(), qint64(binary.value().size()));
        file.close();

        QList<PlainTextDocumentReader::Result> previews;
        const auto result = PlainTextDocumentReader::readFileAtPath(
            file.fileName(), -1, [&](PlainTextDocumentReader::Result preview) { previews.append(std::move(preview)); });
        QVERIFY(result.succeeded);
        QVERIFY(result.text.size() > 2 * PlainTextDocumentReader::previewSize);
        QCOMPARE(previews.size(), 1);
        const PlainTextDocumentReader::Result &preview = previews.first();
        QVERIFY(preview.succeeded);
        QVERIFY(preview.isBinaryPropertyListShownAsXML);
        // A preview may stop up to 200 bytes short of previewSize so that it ends on a whole line.
        QVERIFY(preview.text.size() >= PlainTextDocumentReader::previewSize - 200);
        QVERIFY(preview.text.endsWith('\n'));
        // Well short of the whole: a preview of everything would show nothing sooner.
        QVERIFY(preview.text.size() < result.text.size() / 2);
        QVERIFY(result.text.startsWith(preview.text));
        // Its rows are the finished text's first rows.
        QCOMPARE(preview.lines.rowCount(), preview.text.count('\n') + 1);
        // The preview's last row is skipped: it is the empty row after its final LF, which in the
        // finished text goes on with the next line.
        for (qsizetype row = 0; row + 1 < preview.lines.rowCount(); ++row) {
            QCOMPARE(preview.lines.rowStart(row), result.lines.rowStart(row));
            QCOMPARE(preview.lines.rowEnd(row), result.lines.rowEnd(row));
        }

        // Small lists and text files have nothing to preview.
        const QString small = dir.filePath(QStringLiteral("small.plist"));
        QFile smallFile(small);
        QVERIFY(smallFile.open(QIODevice::WriteOnly));
        smallFile.write("<plist><string>x</string></plist>\n");
        smallFile.close();
        previews.clear();
        // A small file never calls the callback, though reading it succeeds.
        QVERIFY(PlainTextDocumentReader::readFileAtPath(small, -1, [&](PlainTextDocumentReader::Result later) {
                    previews.append(std::move(later));
                }).succeeded);
        QVERIFY(previews.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_PlainTextDocumentReader)
#include "tst_PlainTextDocumentReader.moc"

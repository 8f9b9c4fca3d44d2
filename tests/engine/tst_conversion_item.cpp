// Conversion items: identity, classification on creation, names, and format
// sniffing of real files.
#include "engine/PlistConversionInfoObject.h"
#include "engine/PlistFormatSniffing.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <unistd.h>

using namespace corvane;

// Each test writes its files into _dir, which QTemporaryDir removes together with everything in it
// when the test object is destroyed.
class TestConversionItem : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

    // Creates or empties the file `name` in _dir, writes `bytes` to it and returns it as a
    // local-file URL; a file that cannot be opened ends the whole run through qFatal.
    QUrl write(const QString &name, const QByteArray &bytes)
    {
        const QString path = _dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(bytes);
        return QUrl::fromLocalFile(path);
    }

private slots:
    // Items built from the same URL compare equal and hash alike even when their export format and
    // name differ, while another URL, a null pointer or a plain QObject never compare equal.
    void equalBySourceURLOnly()
    {
        const QUrl url = write("same.plist", "");
        PlistConversionInfoObject a(url, PlistFormatTypeXML, "A");
        PlistConversionInfoObject b(url, PlistFormatTypeJSON, "B");
        PlistConversionInfoObject other(write("other.plist", ""), PlistFormatTypeXML, "A");
        QVERIFY(a.isEqual(&b));
        QVERIFY(b.isEqual(&a));
        QCOMPARE(a.hash(), b.hash());
        QVERIFY(!a.isEqual(&other));
        QVERIFY(!a.isEqual(nullptr));
        QObject notAnItem;
        QVERIFY(!a.isEqual(&notAnItem));
    }

    void storesTheFilePathForm()
    {
        // An encoded and a plain spelling of one file give equal items.
        const QUrl plain = write("with space.plist", "");
        // FullyEncoded spells the space as %20, so this URL differs in text from `plain` while
        // naming the same file.
        const QUrl encoded(plain.toString(QUrl::FullyEncoded));
        PlistConversionInfoObject a(plain, PlistFormatTypeXML);
        PlistConversionInfoObject b(encoded, PlistFormatTypeXML);
        QVERIFY(a.isEqual(&b));
        // The stored path is the decoded local path with a real space, not the percent-encoded
        // one.
        QCOMPARE(a.plistFilePath(), _dir.filePath("with space.plist"));
    }

    void names_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("originalFilename");
        // Only the last extension is dropped, so "Report.final.plist" keeps "Report.final".
        QTest::newRow("two dots") << QUrl::fromLocalFile("/a/b/Report.final.plist") << "Report.final";
        QTest::newRow("no extension") << QUrl::fromLocalFile("/a/b/notes") << "notes";
        QTest::newRow("no last component") << QUrl("file:///") << "";
    }
    void names()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, originalFilename);
        // With no export name given, the export name falls back to the original file name, and the
        // export format is the one passed in.
        PlistConversionInfoObject item(url, PlistFormatTypeBinary);
        QCOMPARE(item.originalFilename(), originalFilename);
        QCOMPARE(item.filenameOnExport(), originalFilename);
        QCOMPARE(item.exportFormatType(), PlistFormatTypeBinary);
        PlistConversionInfoObject named(url, PlistFormatTypeJSON, "Chosen");
        QCOMPARE(named.filenameOnExport(), QString("Chosen"));
    }

    void csvIsClassifiedByNameWithoutReading()
    {
        // Unreadable, and not CSV inside: still CSV, because of its name.
        const QUrl csv = write("table.csv", "<plist version=\"1.0\"><true/></plist>");
        // Removing every permission makes the file unreadable, so a CSV result here can only come
        // from the ".csv" suffix, since the XML content inside is never seen.
        QFile::setPermissions(csv.toLocalFile(), QFileDevice::Permissions());
        PlistConversionInfoObject item(csv, PlistFormatTypeXML);
        QCOMPARE(item.inputFormatType(), PlistFormatTypeCSV);
        // The ".tsv" suffix is also classified as CSV.
        PlistConversionInfoObject tsv(write("table.tsv", "a\tb\n"), PlistFormatTypeXML);
        QCOMPARE(tsv.inputFormatType(), PlistFormatTypeCSV);
    }

    void sniffing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("format");
        const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                               "<plist version=\"1.0\">\n<dict>\n\t<key>a</key>\n\t<integer>1</integer>\n</dict>\n</plist>\n";
        // The explicit length of 56 keeps the embedded zero bytes; built from the literal alone,
        // the array would stop at the first zero byte.
        const QByteArray binary("bplist00\xd1\x01\x02Qa\xa2\x03\x04\x10\x01\t\x08\x0b\r\x10\x12\x00\x00\x00\x00\x00\x00"
                                "\x01\x01\x00\x00\x00\x00\x00\x00\x00\x05\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                                "\x00\x00\x00\x00\x00\x13",
                                56);
        // Objects referred to from many places, as Python's plistlib writes
        // them: `levels` arrays that each hold the next `fanOut` times, then {"a": 1}.
        const auto shared = [](int levels, int fanOut) {
            // `file` collects the object bodies after the 8-byte header and `table` collects the
            // 2-byte offset of each object, in object order.
            QByteArray file("bplist00"), table;
            // Encodes n as two bytes, high byte first, so every offset, count and reference here
            // must stay below 65536.
            const auto ref = [](int n) { return QByteArray(1, char(n >> 8)) + char(n & 0xFF); };
            for (int i = 0; i < levels; ++i) {
                // Records where object i starts, so object i's index in the table is i.
                table += ref(int(file.size()));
                file += QByteArray("\xaf\x11", 2) + ref(fanOut);
                // Every one of the fanOut references in array i points at object i+1, so the next
                // level (or, after the last level, the dictionary) is shared rather than copied.
                for (int k = 0; k < fanOut; ++k) file += ref(i + 1);
            }
            // After the `levels` arrays come the dictionary at index `levels`, its key at levels+1
            // and its value at levels+2, which gives levels+3 objects in all.
            for (const QByteArray &object : {QByteArray("\xd1") + ref(levels + 1) + ref(levels + 2), QByteArray("Qa"),
                                             QByteArray("\x10\x01", 2)}) {
                table += ref(int(file.size()));
                file += object;
            }
            const qsizetype tableAt = file.size();
            // The 32-byte trailer holds two 2-byte sizes, an 8-byte object count of levels+3, an
            // 8-byte top object of 0 and an 8-byte table offset whose last two bytes are tableAt.
            return file + table + QByteArray(6, '\0') + QByteArray("\x02\x02", 2) + QByteArray(7, '\0') +
                   char(levels + 3) + QByteArray(14, '\0') + ref(int(tableAt));
        };
        // One array holds 5,000 references to the same dictionary; expanded, that is only 5,000
        // small dictionaries, and the sniff accepts it.
        QTest::newRow("binary with a dictionary shared 5,000 times") << "s.plist" << shared(1, 5000) << qint64(2);
        // Four levels of 200 references each would expand to 200^4 = 1,600,000,000 dictionaries,
        // which the sniff rejects.
        QTest::newRow("binary expanding past the limit") << "bomb.plist" << shared(4, 200) << qint64(-50);
        // The expected value is compared as the integer of the PlistFormatType that the sniff
        // returns.
        QTest::newRow("empty") << "empty.plist" << QByteArray() << qint64(-50);
        QTest::newRow("garbage") << "g.plist" << QByteArray("\x01\x02 not a plist") << qint64(-50);
        QTest::newRow("xml") << "x.plist" << xml << qint64(1);
        QTest::newRow("xml, any name") << "x.txt" << xml << qint64(1);
        QTest::newRow("binary") << "b.json" << binary << qint64(2);
        // The first 40 of the 56 bytes keep the header but lose the last 16 bytes, where the
        // trailer sits.
        QTest::newRow("truncated binary") << "t.plist" << binary.left(40) << qint64(-50);
        QTest::newRow("json named .plist") << "j.plist" << QByteArray(R"({"a": [1, 2.5, true]})") << qint64(3);
        QTest::newRow("json array of numbers") << "n.plist" << QByteArray("[1, 2, 3]") << qint64(3);
        // Valid JSON whose top level is a string or a number is not accepted; the accepted JSON
        // rows all have an object or an array at the top.
        QTest::newRow("json string") << "s.plist" << QByteArray(R"("just a string")") << qint64(-50);
        QTest::newRow("json number") << "k.plist" << QByteArray("42") << qint64(-50);
        QTest::newRow("openstep") << "o.plist" << QByteArray("{ a = (1, 2); b = \"text\"; }") << qint64(-50);
        // "{}" reads both as JSON and as old-style text, and that ambiguity is not accepted as
        // JSON.
        QTest::newRow("openstep that is also json") << "e.plist" << QByteArray("{}") << qint64(-50);
        // JSON that no property list can hold is still JSON; converting it fails later.
        QTest::newRow("json null") << "null.plist" << QByteArray(R"({"a": [1, null]})") << qint64(3);
        QTest::newRow("json integer beyond 64 bits") << "big.plist" << QByteArray("[18446744073709551616]") << qint64(3);
        QTest::newRow("json real beyond double") << "huge.plist" << QByteArray(R"({"x": -1e400})") << qint64(3);
        // 100,000 nested arrays are still classified as JSON, even though converting them fails
        // later.
        QTest::newRow("json deeper than the reader goes") << "deep.plist" << QByteArray(100000, '[') + QByteArray(100000, ']')
                                                          << qint64(3);
        // In the encodings the codec's JSON reader takes, as JSON it can read is.
        QTest::newRow("json null behind a UTF-8 byte-order mark")
            << "bom.plist" << QByteArray("\xEF\xBB\xBF{\"a\": null}") << qint64(3);
        QTest::newRow("json null in UTF-16 with its byte-order mark")
            << "wide.plist" << QByteArray("\xFF\xFE[\0n\0u\0l\0l\0]\0", 14) << qint64(3);
        QTest::newRow("json null at the top") << "top.plist" << QByteArray("null") << qint64(-50);
        QTest::newRow("malformed json with null") << "bad.plist" << QByteArray("[null,]") << qint64(-50);
        QTest::newRow("json with a bad escape") << "esc.plist" << QByteArray(R"(["\x", null])") << qint64(-50);
        QTest::newRow("unclosed json with null") << "open.plist" << QByteArray(R"({"a": null)") << qint64(-50);
    }
    void sniffing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, format);
        const QUrl url = write(name, bytes);
        // Compares the static sniff first, then the format found when an item is created, so the
        // two paths are held to the same answer.
        QCOMPARE(qint64(PlistConversionInfoObject::sniffPlistFormatOfPropertyListAtURL(url)), format);
        // Creation sniffs a non-CSV file.
        QCOMPARE(qint64(PlistConversionInfoObject(url, PlistFormatTypeXML).inputFormatType()), format);
    }

    // A file larger than the memory left cannot be read whole: it is not
    // recognised, and the program goes on (the address space is limited to a
    // little more than in use, so that a sparse file cannot get its buffer).
    void sniffingAFileLargerThanTheMemoryLeft()
    {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer reserves more address space than the limit set below would allow, so the
        // test could not run under it.
        QSKIP("AddressSanitizer's shadow memory exceeds any address-space limit");
#endif
        const QString path = _dir.filePath("large.plist");
        QFile large(path);
        QVERIFY(large.open(QIODevice::WriteOnly));
        // resize grows the file without writing to it, so 512 MiB costs almost no disk but would
        // need a 512 MiB buffer to read whole.
        QVERIFY(large.resize(qint64(512) << 20));
        large.close();

        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly))
            QSKIP("the size of the address space in use is not known here");
        // The first field of /proc/self/statm is the total program size in pages; multiplied by
        // the page size it gives the bytes of address space in use.
        const rlim_t inUse = rlim_t(statm.readAll().split(' ').value(0).toULongLong()) * rlim_t(::sysconf(_SC_PAGESIZE));
        QVERIFY(inUse > 0);
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_AS, &saved), 0);
        rlimit tight = saved;
        // With only 32 MiB of headroom, a 512 MiB buffer cannot be allocated, so a whole read has
        // to fail.
        tight.rlim_cur = inUse + (rlim_t(32) << 20);
        QCOMPARE(::setrlimit(RLIMIT_AS, &tight), 0);
        const PlistFormatType sniffed = PlistConversionInfoObject::sniffPlistFormatOfPropertyListAtURL(QUrl::fromLocalFile(path));
        // The old limit is restored before the result is checked, so a failed comparison does not
        // leave the rest of the run starved of memory.
        QCOMPARE(::setrlimit(RLIMIT_AS, &saved), 0);
        QCOMPARE(sniffed, PlistFormatTypeUnrecognized);
    }

    void sniffingWhatCannotBeRead()
    {
        // An empty URL, a missing file and a directory all fall back to Unrecognized instead of
        // failing.
        QCOMPARE(PlistConversionInfoObject::sniffPlistFormatOfPropertyListAtURL(QUrl()), PlistFormatTypeUnrecognized);
        QCOMPARE(PlistConversionInfoObject::sniffPlistFormatOfPropertyListAtURL(
                     QUrl::fromLocalFile(_dir.filePath("missing.plist"))),
                 PlistFormatTypeUnrecognized);
        QVERIFY(QDir(_dir.path()).mkdir("folder.plist"));
        QCOMPARE(PlistConversionInfoObject::sniffPlistFormatOfPropertyListAtURL(
                     QUrl::fromLocalFile(_dir.filePath("folder.plist"))),
                 PlistFormatTypeUnrecognized);
        // A decoded NUL would cut the path short: "xml%00.json" is not "xml".
        const QUrl xml = write("xml", "<plist version=\"1.0\"><true/></plist>");
        QCOMPARE(PlistConversionInfoObject::sniffPlistFormatOfPropertyListAtURL(xml), PlistFormatTypeXML);
        // StrictMode keeps the %00 as it stands; the sniff has to reject the whole path, not open
        // the readable file "xml" that comes before the NUL.
        QCOMPARE(PlistConversionInfoObject::sniffPlistFormatOfPropertyListAtURL(
                     QUrl(xml.toString(QUrl::FullyEncoded) + "%00.json", QUrl::StrictMode)),
                 PlistFormatTypeUnrecognized);
        const QUrl locked = write("locked.plist", "<plist version=\"1.0\"><true/></plist>");
        QFile::setPermissions(locked.toLocalFile(), QFileDevice::Permissions());
        // If the unreadable file opens anyway, the process can read any file, and the check below
        // would prove nothing.
        if (QFile(locked.toLocalFile()).open(QIODevice::ReadOnly))
            QSKIP("running with privileges that read any file");
        // An item whose file cannot be read is created with Unrecognized as its format.
        QCOMPARE(PlistConversionInfoObject(locked, PlistFormatTypeXML).inputFormatType(), PlistFormatTypeUnrecognized);
    }

    // A file larger than kWholeReadLimit is judged by its start (and a
    // binary list by its trailer): the files here are a gigabyte, sparse, so
    // everything after the start is zeros that a whole read would reject.
    void sniffingALargeFileReadsOnlyItsStart_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("trailer");  // the last 32 bytes, when set
        QTest::addColumn<qint64>("format");
        const qint64 size = qint64(1) << 30;
        // Builds a 32-byte binary trailer: the offset size at byte 6, a reference size of 1 at
        // byte 7, then the object count, the top object and the offset-table position, each as 8
        // bytes with the high byte first.
        const auto trailer = [](quint8 offsetSize, quint64 objects, quint64 top, qint64 tableAt) {
            QByteArray t(32, '\0');
            t[6] = char(offsetSize);
            t[7] = 1;
            for (int i = 0; i < 8; ++i) {
                t[8 + i] = char(objects >> (56 - 8 * i));
                t[16 + i] = char(top >> (56 - 8 * i));
                t[24 + i] = char(quint64(tableAt) >> (56 - 8 * i));
            }
            return t;
        };
        QTest::newRow("xml") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC "
                                           "\"-//Apple//DTD PLIST 1.0//EN\" \"x.dtd\">\n<plist version=\"1.0\">\n<array>")
                             << QByteArray() << qint64(1);
        QTest::newRow("xml, a comment first, a dict at the root")
            << QByteArray("\xEF\xBB\xBF<!-- exported -->\n<dict>\n<key>a</key>") << QByteArray() << qint64(1);
        QTest::newRow("xml in UTF-16")
            << QByteArray("\xFF\xFE<\0p\0l\0i\0s\0t\0>\0<\0a\0r\0r\0a\0y\0>\0", 30) << QByteArray() << qint64(1);
        QTest::newRow("xml that is no property list") << QByteArray("<?xml version=\"1.0\"?>\n<svg width=\"1\">")
                                                      << QByteArray() << qint64(-50);
        QTest::newRow("json array") << QByteArray("\n [1, 2,") << QByteArray() << qint64(3);
        QTest::newRow("json object") << QByteArray("{\n  \"a \\\" b\" : [") << QByteArray() << qint64(3);
        QTest::newRow("old-style text") << QByteArray("{ a = (1, 2);") << QByteArray() << qint64(-50);
        QTest::newRow("old-style text with a quoted key") << QByteArray("{ \"a\" = 1;") << QByteArray() << qint64(-50);
        // One 1-byte offset at size-33 ends at size-32, exactly where the trailer begins.
        QTest::newRow("binary whose trailer fits")
            << QByteArray("bplist00\x10\x01", 10) << trailer(1, 1, 0, size - 33) << qint64(2);
        // Two 1-byte offsets starting at size-33 reach size-31, one byte into the trailer.
        QTest::newRow("binary whose offset table runs past the trailer")
            << QByteArray("bplist00\x10\x01", 10) << trailer(1, 2, 0, size - 33) << qint64(-50);
        // With one object, the only valid top index is 0, so top 1 is out of range.
        QTest::newRow("binary whose top object is not one of them")
            << QByteArray("bplist00\x10\x01", 10) << trailer(1, 1, 1, size - 33) << qint64(-50);
        // Without a trailer, the last 32 bytes are zeros, which give no valid binary list.
        QTest::newRow("binary without a trailer") << QByteArray("bplist00\x10\x01", 10) << QByteArray() << qint64(-50);
        QTest::newRow("nothing but zeros") << QByteArray() << QByteArray() << qint64(-50);
    }
    void sniffingALargeFileReadsOnlyItsStart()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, trailer);
        QFETCH(qint64, format);
        const QString path = _dir.filePath("large.plist");
        QFile file(path);
        // Truncate makes each data row start from an empty file, even though every row reuses the
        // same path.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(head);
        const qint64 size = qint64(1) << 30;
        // The resize extends the file sparsely to 1 GiB, so the bytes between the head and the
        // trailer read as zeros.
        QVERIFY(file.resize(size));
        if (!trailer.isEmpty()) {
            // The trailer overwrites the last 32 of the 2^30 bytes.
            QVERIFY(file.seek(size - 32));
            file.write(trailer);
        }
        file.close();
        // Guards the premise of the test: the file must be over kWholeReadLimit, or the whole-read
        // path would be the one under test.
        QVERIFY(QFileInfo(path).size() > kWholeReadLimit);
        QCOMPARE(qint64(PlistConversionInfoObject::sniffPlistFormatOfPropertyListAtURL(QUrl::fromLocalFile(path))), format);
        // The 1 GiB file is removed right away instead of waiting for _dir to be destroyed.
        QFile::remove(path);
    }

    // Sniffed in the background, a format is unknown until the answer comes
    // through the event loop; a CSV file is known at once, never read.
    void sniffingInTheBackground()
    {
        const QUrl xml = write("bg.plist", "<plist version=\"1.0\"><true/></plist>");
        // With InBackground, the constructor returns before the file is read, and
        // inputFormatTypeKnown is emitted once the answer arrives.
        PlistConversionInfoObject item(xml, PlistFormatTypeJSON, "bg", PlistConversionInfoObject::FormatSniffing::InBackground);
        QSignalSpy known(&item, &PlistConversionInfoObject::inputFormatTypeKnown);
        QVERIFY(!item.isInputFormatKnown());
        QCOMPARE(item.inputFormatType(), PlistFormatTypeUnrecognized);
        // QTRY_COMPARE spins the event loop until the signal has fired once, or until it times
        // out.
        QTRY_COMPARE(known.size(), 1);
        QVERIFY(item.isInputFormatKnown());
        QCOMPARE(item.inputFormatType(), PlistFormatTypeXML);

        // A CSV file is classified from its name alone, so it is known as soon as the constructor
        // returns, with no signal to wait for.
        PlistConversionInfoObject csv(write("t.csv", "a,b\n"), PlistFormatTypeXML, "t",
                                      PlistConversionInfoObject::FormatSniffing::InBackground);
        QVERIFY(csv.isInputFormatKnown());
        QCOMPARE(csv.inputFormatType(), PlistFormatTypeCSV);
    }

    // A sniff called off (its item removed or gone) never answers.
    void aSniffCalledOffNeverAnswers_data()
    {
        QTest::addColumn<bool>("destroyReceiver");
        QTest::newRow("cancelled") << false;
        QTest::newRow("receiver destroyed") << true;
    }
    void aSniffCalledOffNeverAnswers()
    {
        QFETCH(bool, destroyReceiver);
        QSemaphore started, release;
        // The hook runs on the worker before it reads: it signals `started`, then blocks on
        // `release`, so the test can call the sniff off while it is held.
        setBeforeBackgroundSniffForTesting([&](const QUrl &) {
            started.release();
            release.acquire();
        });
        // The guard removes the hook even when a QVERIFY returns early, so later sniffs do not
        // block on a semaphore that is never released.
        const auto unhook = qScopeGuard([] { setBeforeBackgroundSniffForTesting({}); });
        auto receiver = std::make_unique<QObject>();
        // The flag is shared between the test and the worker, and setting it is one way to call
        // the sniff off.
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        int answers = 0;
        sniffPlistFormatInBackground(write("off.plist", "<plist version=\"1.0\"><true/></plist>"), cancelled,
                                     receiver.get(), [&answers](PlistFormatType) { ++answers; });
        // Waits at most 10,000 ms for the worker to reach the hook.
        QVERIFY(started.tryAcquire(1, 10000));  // running, held before it reads
        if (destroyReceiver)
            receiver.reset();
        else
            cancelled->store(true);
        release.release();
        // Waits for the worker to finish; after that, any answer can only still be queued in the
        // event loop.
        QVERIFY(waitForBackgroundSniffing(10000));
        // Delivers anything already queued, then waits another 20 ms for anything late, before
        // checking that no answer was counted.
        QCoreApplication::processEvents();
        QTest::qWait(20);
        QCOMPARE(answers, 0);

        // Not called off, the same sniff answers.
        if (!receiver)
            receiver = std::make_unique<QObject>();
        // Without the hook, the second sniff does not block, and it counts an answer only if it is
        // XML.
        setBeforeBackgroundSniffForTesting({});
        sniffPlistFormatInBackground(write("on.plist", "<plist version=\"1.0\"><true/></plist>"),
                                     std::make_shared<std::atomic<bool>>(false), receiver.get(),
                                     [&answers](PlistFormatType format) { answers += format == PlistFormatTypeXML; });
        QTRY_COMPARE(answers, 1);
    }
};

// Runs the tests with a QCoreApplication, which gives the background sniff's answers an event loop
// to arrive through.
QTEST_GUILESS_MAIN(TestConversionItem)
#include "tst_conversion_item.moc"

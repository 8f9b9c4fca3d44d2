// Whole runs with the real corvane-plutil: sources in every serialisation to
// every export format, checked by Python's plistlib; and the real tool's
// failure reaching the result.
#include "engine/FileTransfers.h"
#include "engine/PlistConversionInfoObject.h"
#include "engine/PlistFileConverter.h"
#include "engine/PropertyListTool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace corvane;

namespace {

// (No raw string: moc misreads the DOCTYPE's "//" inside one.)
const QByteArray kSource =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n"
    "\t<key>count</key>\n"
    "\t<integer>-9223372036854775808</integer>\n"
    "\t<key>list</key>\n"
    "\t<array>\n"
    "\t\t<integer>18446744073709551615</integer>\n"
    "\t\t<real>2.5</real>\n"
    "\t\t<true/>\n"
    "\t\t<string></string>\n"
    "\t</array>\n"
    "\t<key>name</key>\n"
    "\t<string>Größe ✓ &lt;tag&gt;</string>\n"
    "\t<key>nested</key>\n"
    "\t<dict>\n"
    "\t\t<key></key>\n"
    "\t\t<string>empty key</string>\n"
    "\t</dict>\n"
    "</dict>\n"
    "</plist>\n";

// What plistlib (or json, for JSON files) reads, as sorted JSON text.
QString oracleReads(const QString &path)
{
    // Runs an inline Python script that reads the file with json when its first byte is '[' or '{'
    // and with plistlib otherwise, then prints it as JSON with sorted keys. Two files holding the
    // same value therefore give the same string whatever their serialisation or key order.
    QProcess python;
    // The path goes in as sys.argv[1] rather than into the script text, so quotes or spaces in a
    // temporary path cannot break the script.
    python.start("python3", {"-c",
                             "import json,plistlib,sys\n"
                             "data=open(sys.argv[1],'rb').read()\n"
                             "value=json.loads(data) if data[:1] in b'[{' else plistlib.loads(data)\n"
                             "print(json.dumps(value,sort_keys=True))",
                             path});
    // The return value is not checked: after a timeout, whatever output exists so far is read and
    // will simply fail the comparison.
    python.waitForFinished(30000);
    // Standard error is appended to standard output, so a Python traceback becomes part of the
    // compared string and shows up in the failed QCOMPARE instead of an empty string. trimmed()
    // drops the newline that print adds.
    return QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError()).trimmed();
}

// Reads `from` with plistlib and writes JSON to `to` when format is "json" and a binary plist for
// any other value. Returns true only when the script exits with 0.
bool pythonWrites(const QString &from, const QString &to, const QString &format)
{
    return QProcess::execute("python3", {"-c",
                                         "import json,plistlib,sys\n"
                                         "value=plistlib.loads(open(sys.argv[1],'rb').read())\n"
                                         "out=open(sys.argv[2],'wb')\n"
                                         "if sys.argv[3]=='json':\n"
                                         "    out.write(json.dumps(value).encode())\n"
                                         "else:\n"
                                         "    plistlib.dump(value,out,fmt=plistlib.FMT_BINARY)",
                                         from, to, format})
        == 0;
}

}  // namespace

// Each test function shares _dir and _expected, which initTestCase fills before any of them runs.
class TestEndToEnd : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // plistlib's reading of the XML source: the value that every converted file must read back as.
    QString _expected;

private slots:
    // Points the engine at the built tool and writes the XML source. It then has Python derive the
    // binary and JSON sources from it, so all three sources carry the same values and none of them
    // was written by the tool under test.
    void initTestCase()
    {
        // CORVANE_BIN_DIR is a string literal from the build, joined to the file name at compile
        // time.
        const QString tool = CORVANE_BIN_DIR "/corvane-plutil";
        // Stops the whole run early if the tool was not built, instead of failing every conversion
        // later.
        QVERIFY(QFileInfo(tool).isExecutable());
        // Every conversion in this file, including those run by PlistFileConverter, then launches
        // this executable; the override takes precedence over the environment variable, as
        // toolPathOverride in the names test shows.
        PropertyListTool::setToolPathOverride(tool);
        QFile xml(_dir.filePath("source.xml.plist"));
        QVERIFY(xml.open(QIODevice::WriteOnly));
        xml.write(kSource);
        xml.close();
        QVERIFY(pythonWrites(xml.fileName(), _dir.filePath("source.binary.plist"), "binary"));
        // JSON cannot hold 2^64-1 for every reader, but ours and Python's can.
        QVERIFY(pythonWrites(xml.fileName(), _dir.filePath("source.json.plist"), "json"));
        // Read from the XML file, not from a conversion, so the baseline does not depend on the
        // tool.
        _expected = oracleReads(xml.fileName());
        // With sorted keys, "count" comes first ("count" < "list" < "name" < "nested"). The prefix
        // also proves that the 64-bit minimum survived plistlib and that the text is not an error
        // message.
        QVERIFY2(_expected.startsWith("{\"count\": -9223372036854775808"), qPrintable(_expected));
    }

    // The format is detected from each file's content: all three share the .plist extension.
    void sniffsEverySerialisation()
    {
        const auto sniff = [this](const QString &name) {
            return PlistConversionInfoObject::sniffPlistFormatOfPropertyListAtURL(QUrl::fromLocalFile(_dir.filePath(name)));
        };
        QCOMPARE(sniff("source.xml.plist"), PlistFormatTypeXML);
        QCOMPARE(sniff("source.binary.plist"), PlistFormatTypeBinary);
        QCOMPARE(sniff("source.json.plist"), PlistFormatTypeJSON);
    }

    // Three sources times four exports gives twelve items, converted in a single job.
    void everySerialisationToEveryFormat()
    {
        // One export target: the format asked for, a suffix typed after the export name, the
        // extension the result must end up with, and the first bytes its content must start with.
        struct Export {
            PlistFormatType format;
            QString exportSuffix;
            QString resultExtension;
            QByteArray magic;
        };
        // Row 1 shows that typing ".xml" for an XML export yields a .xml file. Row 2 shows that a
        // binary export typed ".json" still yields .plist. The rule itself is checked in
        // xmlExtensionRule in the names test.
        const QList<Export> exports{
            {PlistFormatTypeXML, "", "plist", "<?xml"},
            {PlistFormatTypeXML, ".xml", "xml", "<?xml"},
            {PlistFormatTypeBinary, ".json", "plist", "bplist00"},
            {PlistFormatTypeJSON, "", "json", "{"},
        };
        // The job is given raw pointers, so the objects they point at must outlive it. unique_ptr
        // keeps each object at a fixed heap address even when the vector reallocates.
        std::vector<std::unique_ptr<PlistConversionInfoObject>> items;
        QList<PlistConversionInfoObject *> queue;
        QStringList expectedNames;
        // Each const char* is converted into a QString, so "source." + source + ".plist" below
        // concatenates strings.
        for (const QString source : {"xml", "binary", "json"}) {
            for (qsizetype n = 0; n < exports.size(); ++n) {
                const Export &e = exports[n];
                // For example, source "binary" with n = 1 gives the export name "binary-1.xml".
                const QString exportName = QString("%1-%2%3").arg(source).arg(n).arg(e.exportSuffix);
                items.push_back(std::make_unique<PlistConversionInfoObject>(
                    QUrl::fromLocalFile(_dir.filePath("source." + source + ".plist")), e.format, exportName));
                queue << items.back().get();
                // The same item is expected as "binary-1.xml": the typed suffix is replaced by
                // resultExtension, so "binary-2.json" becomes "binary-2.plist".
                expectedNames << QString("%1-%2.%3").arg(source).arg(n).arg(e.resultExtension);
            }
        }

        // "plist" is the preferred extension for XML exports, as row 0 relies on.
        PlistFileConverter job(queue, "plist");
        // An optional, so that an unset value shows the list was never delivered.
        std::optional<QList<PlistFileConversionSuccess>> successes;
        QList<PlistFileConversionFailure> failures;
        bool done = false;
        // The callback writes into locals captured by reference, so it must finish before this
        // function returns; the QTRY wait below ensures that.
        job.startWithStatusBlock({}, [&](const auto &s, const auto &f) {
            successes = s;
            failures = f;
            done = true;
        });
        // Spins the event loop while it polls, which gives the asynchronous job and its callback
        // the chance to run. Twelve launches get up to 60 s.
        QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
        // Logged before the count check, so the tool's messages appear even though the QCOMPARE
        // shows only the count.
        for (const PlistFileConversionFailure &failure : failures)
            qWarning() << failure.urlThatFailed() << failure.failureError().localizedDescription();
        QCOMPARE(failures.size(), 0);
        QCOMPARE(successes->size(), expectedNames.size());

        // Comparing by index requires the successes to arrive in queue order.
        for (qsizetype i = 0; i < successes->size(); ++i) {
            const QString path = successes->at(i).urlThatSucceeded().toLocalFile();
            QCOMPARE(QFileInfo(path).fileName(), expectedNames[i]);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The queue was built source by source, four exports each, so i = 6 is source "binary"
            // with exports[2].
            const Export &e = exports[i % exports.size()];
            QVERIFY2(file.read(e.magic.size()) == e.magic, qPrintable(path));
            // Each of the twelve results must read back as the XML source did.
            QCOMPARE(oracleReads(path), _expected);
        }
        job.cleanUp();
    }

    // A binary list from plistlib with one dictionary referred to 3,002
    // times converts in a run like any other.
    void aRunConvertsSharedObjects()
    {
        const QString source = _dir.filePath("shared.plist");
        // Python writes a binary plist in which a single dictionary is the value of 'a' and 'b'
        // and fills all 3,000 list slots: 3,002 references to one object.
        QCOMPARE(QProcess::execute("python3", {"-c",
                                               "import plistlib,sys\n"
                                               "d={'x':1,'y':'z'}\n"
                                               "plistlib.dump({'a':d,'b':d,'list':[d]*3000},open(sys.argv[1],'wb'),"
                                               "fmt=plistlib.FMT_BINARY)",
                                               source}),
                 0);
        PlistConversionInfoObject item(QUrl::fromLocalFile(source), PlistFormatTypeXML, "shared");
        PlistFileConverter job(QList<PlistConversionInfoObject *>{&item}, "plist");
        std::optional<QList<PlistFileConversionSuccess>> successes;
        QList<PlistFileConversionFailure> failures;
        bool done = false;
        job.startWithStatusBlock({}, [&](const auto &s, const auto &f) {
            successes = s;
            failures = f;
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        // The message is built only when a failure exists, so first() is never called on an empty
        // list.
        QVERIFY2(failures.isEmpty(), failures.isEmpty() ? "" : qPrintable(failures.first().failureError().localizedDescription()));
        QVERIFY(successes && successes->size() == 1);
        // Compared with the source's own reading, because this value differs from _expected.
        QCOMPARE(oracleReads(successes->first().urlThatSucceeded().toLocalFile()), oracleReads(source));
        job.cleanUp();
    }

    // A file that expands past the limit fails with the tool's message.
    void anExpansionBombFailsWithTheToolsMessage()
    {
        // table collects the start offset of each object.
        QByteArray bomb("bplist00"), table;
        // 65 objects. Each offset is taken before its object is appended, and char() keeps only
        // the low byte. That is enough here because the file stays under 256 bytes: 8 + 64 × 3 + 2
        // = 202.
        for (int i = 0; i <= 64; ++i) {
            table += char(bomb.size());
            bomb += i < 64 ? QByteArray("\xa2") + char(i + 1) + char(i + 1) : QByteArray("\x10\x01", 2);
        }
        // The table begins right after the last object, at offset 202, and that value ends the
        // file.
        const char tableAt = char(bomb.size());
        bomb += table + QByteArray(6, '\0') + QByteArray("\x01\x01", 2) + QByteArray(7, '\0') + char(65) +
                QByteArray(15, '\0') + tableAt;
        QFile file(_dir.filePath("bomb.plist"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bomb);
        file.close();
        PlistConversionInfoObject item(QUrl::fromLocalFile(file.fileName()), PlistFormatTypeXML, "bomb");
        PlistFileConverter job(QList<PlistConversionInfoObject *>{&item}, "plist");
        QList<PlistFileConversionFailure> failures;
        bool done = false;
        job.startWithStatusBlock({}, [&](const auto &, const auto &f) {
            failures = f;
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        QCOMPARE(failures.size(), 1);
        // The path in the message is the job's working copy inside its temporary destination
        // directory, not bomb.plist in _dir, so the tool runs on a copy.
        QCOMPARE(failures[0].failureError().localizedDescription(),
                 job.temporaryDestinationDirectory().toLocalFile() +
                     "/bomb.plist: expands to more than 16777216 values when written out; refusing");
        job.cleanUp();
    }

    // A format the tool cannot write is named as the export pop-up names it.
    void aFormatTheToolCannotWriteIsNamed()
    {
        // table.plist is never created, and the exact message matched below is the format message.
        // Source and destination are the same URL.
        const QUrl workingCopy = QUrl::fromLocalFile(_dir.filePath("table.plist"));
        const PlistFileConversionResult result =
            PropertyListTool::convertWorkingCopy(PropertyListTool::toolPath(), workingCopy, workingCopy,
                                                 PlistFormatTypeCSV, "Table", "plist");
        QVERIFY(std::holds_alternative<PlistFileConversionFailure>(result));
        // The export name appears in curly quotes and the format is named CSV.
        QCOMPARE(std::get<PlistFileConversionFailure>(result).failureError().localizedDescription(),
                 QStringLiteral("“Table” cannot be exported in format CSV."));
    }

    // A result gets its source's permission bits less the umask, as `cp`
    // gives them, whether the tool wrote a new file beside the working copy,
    // rewrote it in place, or the engine wrote CSV itself; and moving it to
    // the user's folder keeps them, across file systems too.
    void resultsGetTheSourcesPermissions_data()
    {
        // Modes and umasks are ints written in octal, and the format is a number cast to
        // PlistFormatType.
        QTest::addColumn<QString>("sourceName");
        QTest::addColumn<int>("sourceMode");
        QTest::addColumn<int>("umask");
        QTest::addColumn<qint64>("exportFormat");
        QTest::addColumn<int>("resultMode");
        QTest::newRow("0600 plist to JSON (a new file)") << "source.xml.plist" << 0600 << 022 << qint64(3) << 0600;
        QTest::newRow("0600 plist to XML (in place)") << "source.binary.plist" << 0600 << 022 << qint64(1) << 0600;
        QTest::newRow("0600 plist to binary (in place)") << "source.xml.plist" << 0600 << 022 << qint64(2) << 0600;
        QTest::newRow("0600 CSV to XML") << "table.csv" << 0600 << 022 << qint64(1) << 0600;
        QTest::newRow("0600 CSV to binary") << "table.csv" << 0600 << 022 << qint64(2) << 0600;
        QTest::newRow("0640 CSV to JSON") << "table.csv" << 0640 << 022 << qint64(3) << 0640;
        QTest::newRow("0644 plist to JSON") << "source.xml.plist" << 0644 << 022 << qint64(3) << 0644;
        QTest::newRow("0644 CSV to XML") << "table.csv" << 0644 << 022 << qint64(1) << 0644;
        QTest::newRow("0444 plist to XML (read-only source)") << "source.binary.plist" << 0444 << 022 << qint64(1) << 0444;
        // Each expected mode is the source's mode less the umask: 0644 & ~077 = 0600.
        QTest::newRow("0644 plist to JSON, umask 077") << "source.xml.plist" << 0644 << 077 << qint64(3) << 0600;
        // 0666 & ~027 = 0640.
        QTest::newRow("0666 CSV to XML, umask 027") << "table.csv" << 0666 << 027 << qint64(1) << 0640;
    }
    void resultsGetTheSourcesPermissions()
    {
        QFETCH(QString, sourceName);
        QFETCH(int, sourceMode);
        QFETCH(int, umask);
        QFETCH(qint64, exportFormat);
        QFETCH(int, resultMode);

        // A fresh directory for each row, so chmod never touches the shared sources in _dir.
        QTemporaryDir sources;
        const QString source = sources.filePath(sourceName);
        if (sourceName.endsWith(".csv")) {
            QFile csv(source);
            QVERIFY(csv.open(QIODevice::WriteOnly));
            csv.write("name,size\nsecret,42\n");
            csv.close();
        } else {
            // QFile::copy's mode does not matter, because the chmod below sets it exactly.
            QVERIFY(QFile::copy(_dir.filePath(sourceName), source));
        }
        // Applied after the file is written, so the read-only 0444 row can still be written first.
        QCOMPARE(::chmod(QFile::encodeName(source).constData(), mode_t(sourceMode)), 0);

        // The umask applies to the whole process. It is set before the job so that files the job
        // creates get it, and the guard restores it even when a QVERIFY returns early.
        const mode_t savedUmask = ::umask(mode_t(umask));
        const auto restoreUmask = qScopeGuard([savedUmask] { ::umask(savedUmask); });
        PlistConversionInfoObject item(QUrl::fromLocalFile(source), PlistFormatType(exportFormat), "secret");
        PlistFileConverter job(QList<PlistConversionInfoObject *>{&item}, "plist");
        std::optional<QList<PlistFileConversionSuccess>> successes;
        QList<PlistFileConversionFailure> failures;
        bool done = false;
        job.startWithStatusBlock({}, [&](const auto &s, const auto &f) {
            successes = s;
            failures = f;
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        QVERIFY2(failures.isEmpty(), failures.isEmpty() ? "" : qPrintable(failures.first().failureError().localizedDescription()));
        QVERIFY(successes && successes->size() == 1);
        const QString result = successes->first().urlThatSucceeded().toLocalFile();
        // lstat reads the result's own mode, even if it is a link. & 07777 keeps the permission,
        // setuid, setgid and sticky bits and drops the file type. -1 on failure can never equal an
        // expected mode.
        const auto modeOf = [](const QString &path) {
            struct stat info {};
            return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
        };
        QCOMPARE(modeOf(result), resultMode);

        // Moved where the user asked (a rename), it keeps them.
        QTemporaryDir chosen;
        // Keeps the result's file name, in a directory the user might have chosen.
        const QString moved = chosen.filePath(QFileInfo(result).fileName());
        QVERIFY(FileTransfers::moveFileWithoutOverwriting(QUrl::fromLocalFile(result), QUrl::fromLocalFile(moved)));
        QCOMPARE(modeOf(moved), resultMode);

        // Onto another file system (a copy, then the original removed), too.
        struct stat here {}, shm {};
        // Runs only when /dev/shm exists and sits on a different device from `chosen`. Otherwise
        // this part is skipped and the row still passes.
        if (::stat(QFile::encodeName(chosen.path()).constData(), &here) == 0 && ::stat("/dev/shm", &shm) == 0 &&
            here.st_dev != shm.st_dev) {
            // QTemporaryDir replaces the XXXXXX with random characters.
            QTemporaryDir elsewhere(QStringLiteral("/dev/shm/corvane-permissions-XXXXXX"));
            if (elsewhere.isValid()) {
                const QString across = elsewhere.filePath(QFileInfo(result).fileName());
                QVERIFY(FileTransfers::moveFileWithoutOverwriting(QUrl::fromLocalFile(moved), QUrl::fromLocalFile(across)));
                QCOMPARE(modeOf(across), resultMode);
                // A move across file systems must also remove its source.
                QVERIFY(!QFileInfo::exists(moved));
            }
        }
        job.cleanUp();
    }

    void theToolsMessageReachesTheFailure()
    {
        QFile broken(_dir.filePath("broken.plist"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // A dict with a key but no value, which the tool rejects.
        broken.write("<plist version=\"1.0\">\n<dict>\n<key>a</key>\n</dict>\n</plist>\n");
        broken.close();
        PlistConversionInfoObject item(QUrl::fromLocalFile(broken.fileName()), PlistFormatTypeJSON, "broken");
        PlistFileConverter job(QList<PlistConversionInfoObject *>{&item}, "plist");
        QList<PlistFileConversionFailure> failures;
        bool done = false;
        job.startWithStatusBlock({}, [&](const auto &, const auto &f) {
            failures = f;
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        QCOMPARE(failures.size(), 1);
        // The failure names the working copy inside the job's temporary directory, not the file in
        // _dir.
        const QString workingCopy = job.temporaryDestinationDirectory().toLocalFile() + "/broken.plist";
        QCOMPARE(failures[0].urlThatFailed(), QUrl::fromLocalFile(workingCopy));
        QCOMPARE(failures[0].failureError().code(), qint64(0));
        const QString message = failures[0].failureError().localizedDescription();
        // Only the file name is checked, so the tool's exact wording is not pinned.
        QVERIFY2(message.contains("broken.plist"), qPrintable(message));
        job.cleanUp();
    }
};

// Runs under QCoreApplication, without a GUI, which is enough for QProcess and the event loop that
// QTRY spins.
QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_end_to_end.moc"

// What every conversion run relies on from corvane-plutil, checked on the
// real process: "-convert FORMAT FILE" rewrites FILE; "-e EXT" leaves FILE
// and writes the result beside it; exit status 0 on success, non-zero with
// "PATH: message" on standard error otherwise; and a failure or a kill never
// leaves a half-written, emptied or changed file, nor a temporary behind.
#include "PlutilProcess.h"

#include <QtTest>
#include <sys/stat.h>

namespace {

// The value every fixture holds, as the oracle prints it.
const QString kValueJson = QString::fromUtf8(
    "{\"big\":18446744073709551615,\"count\":-9223372036854775808,\"list\":[1,2.5,true,\"\"],"
    "\"name\":\"Gr\u00f6\u00dfe \u2713 <tag>\",\"nested\":{\"\":\"empty key\"}}");
// OpenStep text holds strings only.
const QByteArray kOpenStep = "// a comment\n{ name = \"Gr\\u00f6\\u00dfe\"; list = (a, \"b c\"); }\n";
// OpenStep text can only hold strings, so the oracle reads this fixture back as strings only. The
// keys come out sorted, "list" before "name".
const QString kOpenStepJson = QString::fromUtf8("{\"list\":[\"a\",\"b c\"],\"name\":\"Gr\u00f6\u00dfe\"}");

// Declared ahead so that fixture can call it before its definition below.
QByteArray writtenByPlistlib(const QString &source);

// The fixtures, made once: Python starts slowly.
QByteArray fixture(const QString &source) {
    // Caches each fixture for the whole test process, keyed by the source name. Python therefore
    // runs at most once per serialisation, and every test that asks for "xml" or "binary" gets the
    // same bytes.
    static QHash<QString, QByteArray> made;
    if (!made.contains(source)) made.insert(source, writtenByPlistlib(source));
    return made.value(source);
}

QByteArray writtenByPlistlib(const QString &source) {
    // The JSON and OpenStep fixtures are literals; only XML and binary go through Python. Any
    // other source name is written as binary.
    if (source == "json") return kValueJson.toUtf8();
    if (source == "openstep") return kOpenStep;
    const QString format = source == "xml" ? "FMT_XML" : "FMT_BINARY";
    // The value is passed as argv[1]. Python parses it with json.loads and writes plistlib's
    // serialisation as raw bytes to standard output, which becomes the fixture.
    const ToolRun python = runProgram("python3", {"-c",
                                                  "import sys, json, plistlib\n"
                                                  "sys.stdout.buffer.write(plistlib.dumps(json.loads(sys.argv[1]), fmt=plistlib." +
                                                      format + "))",
                                                  kValueJson});
    return python.out;
}

QByteArray readAll(const QString &path) {
    QFile file(path);
    // A file that cannot be opened reads as "<missing>" rather than as empty bytes. A vanished
    // file therefore never compares equal to an expected empty file, as in the "empty file"
    // failure row.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeAll(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Back-dates the file, so that any rewrite, even of the same bytes, shows.
void backdate(const QString &path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The file is opened only so that setFileTime can act on it. A rewrite stamps the current
    // time, so it can never match this fixed past time, even when the rewritten bytes are
    // identical.
    QVERIFY(file.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC), QFileDevice::FileModificationTime));
}

QDateTime modified(const QString &path) { return QFileInfo(path).fileTime(QFileDevice::FileModificationTime); }

QStringList listing(const QString &folder) {
    // Hidden and system entries are listed so that dot-named temporaries or stray special files
    // show up. Sorting by name makes whole-list comparisons independent of the order the directory
    // returns.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Maps a -convert target to the format word the oracle prints before the value. Anything other
// than xml1 or binary1 counts as json.
QString expectedFormat(const QString &target) {
    if (target == "xml1") return "xml";
    if (target == "binary1") return "binary";
    return "json";
}

}  // namespace

// Tests the conversion contract against the built executable, using fixtures written by Python's
// plistlib and results checked through the oracle.
class TestPlutilContract : public QObject {
    Q_OBJECT
private slots:
    // Fails the whole run up front when the tool is missing or not executable, instead of failing
    // every test separately.
    void initTestCase() { QVERIFY2(QFileInfo(plutilPath()).isExecutable(), qPrintable(plutilPath())); }

    // Every input serialisation to every output format, in place, into a
    // file whose name has a space.
    void convertsInPlace() {
        QTemporaryDir dir;
        QStringList paths, expected;
        for (const char *source : {"xml", "binary", "json", "openstep"}) {
            for (const char *target : {"xml1", "binary1", "json"}) {
                // Each of the twelve source and target pairs gets its own folder. That way the
                // listing check sees only the file of that one conversion.
                QVERIFY(QDir(dir.path()).mkdir(QString("%1 to %2").arg(source, target)));
                const QString path = dir.filePath(QString("%1 to %2/my file.plist").arg(source, target));
                writeAll(path, fixture(source));
                const ToolRun run = runPlutil({"-convert", target, path});
                const QString what = QString("%1 to %2: ").arg(source, target);
                // A successful in-place conversion must print nothing on either stream, not just
                // exit with 0.
                QVERIFY2(run.exitStatus == QProcess::NormalExit && run.exitCode == 0 && run.err.isEmpty() && run.out.isEmpty(),
                         qPrintable(what + run.err));
                QCOMPARE(listing(QFileInfo(path).path()), QStringList{"my file.plist"});
                paths << path;
                // The expected string carries the "source to target: " prefix, so a mismatch names
                // the pair. OpenStep input expects its own strings-only value.
                expected << what + expectedFormat(target) + " " + (QString(source) == "openstep" ? kOpenStepJson : kValueJson);
            }
        }
        // All twelve paths are read in one call. The result must line up with paths one to one,
        // hence the size check before indexing.
        const QStringList read = oracleReadAll(paths);
        QCOMPARE(read.size(), paths.size());
        for (int i = 0; i < paths.size(); ++i)
            QCOMPARE(expected[i].section(": ", 0, 0) + ": " + read[i], expected[i]);
    }

    // The run's own command lines: "-e" with the extension it derives.
    void convertsBeside_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("resultName");
        QTest::newRow("json") << "report.plist" << "json" << "json" << "report.json";
        QTest::newRow("xml extension") << "Data.plist" << "xml1" << "xml" << "Data.xml";
        // Only the last dot-suffix is replaced: "Report 1.5" becomes "Report 1.json".
        QTest::newRow("spaces and dots") << "Report 1.5" << "json" << "json" << "Report 1.json";
        // A leading dot in the given extension does not double: ".bin" turns "with space.plist"
        // into "with space.bin".
        QTest::newRow("binary with a dotted extension") << "with space.plist" << "binary1" << ".bin" << "with space.bin";
        // A name without a suffix simply gains the extension.
        QTest::newRow("no extension") << "Data" << "xml1" << "xml" << "Data.xml";
    }
    void convertsBeside() {
        QFETCH(QString, name);
        QFETCH(QString, target);
        QFETCH(QString, extension);
        QFETCH(QString, resultName);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        const QByteArray original = fixture("binary");
        writeAll(path, original);
        // The input is back-dated before its time is recorded, so the check below catches even a
        // rewrite of the same bytes.
        backdate(path);
        const QDateTime before = modified(path);
        const ToolRun run = runPlutil({"-convert", target, path, "-e", extension});
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(readAll(path), original);
        QCOMPARE(modified(path), before);
        QCOMPARE(oracleRead(dir.filePath(resultName)), expectedFormat(target) + " " + kValueJson);
        QStringList expected{name, resultName};
        expected.sort();
        // Exactly the input and the result, sorted like listing's output, so no temporary was left
        // beside them.
        QCOMPARE(listing(dir.path()), expected);
    }

    // An array of a 2 MiB string and a null, which no property list holds.
    static QByteArray binaryWithLateNull() {
        // Appends v as width bytes, most significant first. For example, be(out, 11, 4) appends
        // the bytes 00 00 00 0B.
        const auto be = [](QByteArray &out, quint64 v, int width) {
            for (int i = width - 1; i >= 0; --i) out.append(char((v >> (8 * i)) & 0xFF));
        };
        QByteArray file = "bplist00";
        file += QByteArray::fromHex("A20102");              // object 0 at byte 8
        // 2 << 20 is 2097152 bytes of 'a', placed after this object's 2-byte and 4-byte header
        // fields.
        file += QByteArray::fromHex("5F12") + QByteArray::fromHex("00200000") + QByteArray(2 << 20, 'a');  // object 1 at 11
        // The offset works out as 11 + 2 + 4 + 2097152 = 2097169. That is the byte the two "fault
        // after 2 MB" rows expect the message to name.
        const quint64 nullAt = quint64(file.size());         // object 2: null
        file += QByteArray::fromHex("00");
        // The offset table starts right after the last object, with one 4-byte offset per object:
        // 8, 11 and nullAt.
        const quint64 table = quint64(file.size());
        be(file, 8, 4);
        be(file, 11, 4);
        be(file, nullAt, 4);
        file += QByteArray(6, '\0');
        file += QByteArray::fromHex("0401");
        // The three 8-byte trailer fields are 3, 0 and the table offset computed above.
        be(file, 3, 8);
        be(file, 0, 8);
        be(file, table, 8);
        return file;
    }

    // Every failure: exit 1, one "PATH: message" line that says what is
    // wrong (and where, for unreadable input), and nothing on disk changed.
    void failuresChangeNothing_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("args");  // "@" is the file's path
        QTest::addColumn<QString>("message");   // expected after "PATH: "
        const QByteArray xmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
        // Only "(line " is required, so the check does not depend on which line end-of-input is
        // reported at.
        QTest::newRow("XML cut short") << xmlHead + "<dict>\n<key>a</key>\n" << QStringList{"-convert", "binary1", "@"} << "(line ";
        QTest::newRow("XML wrong element") << xmlHead + "<dict><key>a</key><integer>x</integer></dict></plist>\n"
                                           << QStringList{"-convert", "json", "@"} << "(line 3)";
        // An empty message is contained in any string, so these rows check only the prefix, the
        // single line and the minimum length.
        QTest::newRow("binary cut short") << fixture("binary").left(40) << QStringList{"-convert", "xml1", "@"} << "";
        QTest::newRow("empty file") << QByteArray() << QStringList{"-convert", "xml1", "@"} << "";
        // Binary to text is written while the file is read: a fault found
        // after megabytes of output must still leave everything as it was.
        QTest::newRow("binary fault after 2 MB, to XML") << binaryWithLateNull() << QStringList{"-convert", "xml1", "@"}
                                                         << "(at byte 2097169)";
        QTest::newRow("binary fault after 2 MB, to JSON beside")
            << binaryWithLateNull() << QStringList{"-convert", "json", "@", "-e", "json"} << "(at byte 2097169)";
        QTest::newRow("JSON null") << QByteArray("{\"a\": null}") << QStringList{"-convert", "xml1", "@"} << "(line 1)";
        QTest::newRow("date to JSON")
            << xmlHead + "<dict><key>d</key><date>2024-02-29T13:05:09Z</date></dict></plist>\n"
            << QStringList{"-convert", "json", "@"} << "invalid object in plist for destination format";
        QTest::newRow("data to JSON beside")
            << xmlHead + "<array><data>AAE=</data></array></plist>\n" << QStringList{"-convert", "json", "@", "-e", "json"}
            << "invalid object in plist for destination format";
    }
    void failuresChangeNothing() {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath("bad file.plist");
        writeAll(path, content);
        backdate(path);
        const QDateTime before = modified(path);
        // Only whole arguments equal to "@" are replaced; the tool's options pass through
        // unchanged.
        for (QString &arg : args)
            if (arg == "@") arg = path;
        const ToolRun run = runPlutil(args);
        QCOMPARE(run.exitStatus, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 1);
        const QString err = QString::fromUtf8(run.err);
        QVERIFY2(err.startsWith(path + ": "), qPrintable(err));
        QVERIFY2(err.endsWith('\n') && err.count('\n') == 1, qPrintable(err));
        // The ": " and the newline take three characters. Requiring more than path plus six leaves
        // at least four characters of actual message text.
        QVERIFY2(err.size() > path.size() + 6, qPrintable(err));  // a message, not just the path
        QVERIFY2(err.contains(message), qPrintable(err));
        QCOMPARE(readAll(path), content);
        QCOMPARE(modified(path), before);
        // Only the input remains: no temporary, and no -e result from a failed run.
        QCOMPARE(listing(dir.path()), QStringList{"bad file.plist"});
    }

    void unwritableDestinations_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("where");    // the path the message names
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << QStringList{"-convert", "xml1", "@/nope.plist"} << "@/nope.plist"
                                      << "cannot read: No such file or directory";
        QTest::newRow("folder as input") << QStringList{"-convert", "xml1", "@/folder.json"} << "@/folder.json"
                                         << "is a folder, not a file";
        QTest::newRow("-e onto a folder") << QStringList{"-convert", "json", "@/in.plist", "-e", "json"} << "@/in.json"
                                          << "is a folder, not a file";
        QTest::newRow("-o into a missing folder") << QStringList{"-convert", "json", "@/in.plist", "-o", "@/no/out.json"}
                                                  << "@/no/out.json" << "No such file or directory";
    }
    void unwritableDestinations() {
        QFETCH(QStringList, args);
        QFETCH(QString, where);
        QFETCH(QString, message);
        QTemporaryDir dir;
        writeAll(dir.filePath("in.plist"), fixture("xml"));
        // folder.json is used as a folder given as input. in.json blocks the result that "-e json"
        // would write for in.plist.
        QVERIFY(QDir(dir.path()).mkdir("folder.json"));
        QVERIFY(QDir(dir.path()).mkdir("in.json"));
        const QStringList before = listing(dir.path());
        // Every "@" becomes the temporary folder, so "@/no/out.json" points into a subfolder that
        // does not exist.
        for (QString &arg : args) arg.replace("@", dir.path());
        where.replace("@", dir.path());
        const ToolRun run = runPlutil(args);
        QCOMPARE(run.exitCode, 1);
        const QString err = QString::fromUtf8(run.err);
        QVERIFY2(err.startsWith(where + ": ") && err.contains(message), qPrintable(err));
        // Nothing was added or removed by any failing destination.
        QCOMPARE(listing(dir.path()), before);
        QCOMPARE(readAll(dir.filePath("in.plist")), fixture("xml"));
    }

    // One broken file among several: the others are still converted, the
    // exit status is 1 and only the broken one is named.
    void severalFilesOneBroken() {
        QTemporaryDir dir;
        const QString first = dir.filePath("a.plist"), broken = dir.filePath("b.plist"), last = dir.filePath("c.plist");
        writeAll(first, fixture("xml"));
        writeAll(broken, "not a property list <");
        writeAll(last, fixture("json"));
        // The broken file sits between two good ones, so a pass also shows that processing
        // continues after a failure.
        const ToolRun run = runPlutil({"-convert", "binary1", first, broken, last});
        QCOMPARE(run.exitCode, 1);
        const QString err = QString::fromUtf8(run.err);
        // Only the broken file is reported, and on a single line.
        QVERIFY2(err.startsWith(broken + ": ") && err.count('\n') == 1, qPrintable(err));
        QCOMPARE(oracleRead(first), "binary " + kValueJson);
        QCOMPARE(oracleRead(last), "binary " + kValueJson);
        QCOMPARE(readAll(broken), QByteArray("not a property list <"));
    }

    // The tool killed in the middle of writing (by the file-size limit's
    // SIGXFSZ) leaves the original whole and no temporary behind.
    void killWhileWritingLeavesOriginal() {
        QTemporaryDir dir;
        const QString path = dir.filePath("large.plist");
        const ToolRun python = runProgram("python3", {"-c",
                                                      "import plistlib, sys\n"
                                                      "v = [{'name': 'item %d' % i, 'n': i} for i in range(20000)]\n"
                                                      "open(sys.argv[1], 'wb').write(plistlib.dumps(v, fmt=plistlib.FMT_BINARY))",
                                                      path});
        QCOMPARE(python.exitCode, 0);
        const QByteArray original = readAll(path);
        QVERIFY(original.size() > 100000);
        // 64 blocks: far below the XML result (over a megabyte).
        const ToolRun run = runProgram("bash", {"-c", "ulimit -f 64; exec \"$0\" -convert xml1 \"$1\"", plutilPath(), path});
        // Either outcome is accepted: death by SIGXFSZ, or, where the signal is ignored, a failed
        // write reported through a non-zero exit.
        QVERIFY2(run.exitStatus == QProcess::CrashExit || run.exitCode != 0, run.err.constData());
        QCOMPARE(readAll(path), original);
        QCOMPARE(listing(dir.path()), QStringList{"large.plist"});
    }

    void keepsPermissionBits() {
        QTemporaryDir dir;
        const QString path = dir.filePath("private.plist");
        writeAll(path, fixture("xml"));
        // The restrictive mode is set before conversion so that an in-place rewrite that dropped
        // it would be caught.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
        QCOMPARE(runPlutil({"-convert", "binary1", path}).exitCode, 0);
        struct stat status {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &status) == 0);
        // Masking with 07777 compares the permission, setuid, setgid and sticky bits, leaving out
        // the file type bits of st_mode.
        QCOMPARE(status.st_mode & 07777, mode_t(0600));
    }

    void standardInputToStandardOutput() {
        // "-" as the path reads standard input and writes the result to standard output.
        const ToolRun run = runPlutil({"-convert", "json", "-"}, fixture("binary"));
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        QCOMPARE(run.exitCode, 0);
        QTemporaryDir dir;
        // The output is saved to a file because oracleRead takes a path.
        writeAll(dir.filePath("out.json"), run.out);
        QCOMPARE(oracleRead(dir.filePath("out.json")), "json " + kValueJson);

        const ToolRun broken = runPlutil({"-lint", "-"}, "{");
        QCOMPARE(broken.exitCode, 1);
        // Messages about standard input use "<stdin>" where a path would go.
        QVERIFY2(broken.err.startsWith("<stdin>: "), broken.err.constData());
    }

    // A path that is a pipe is read like a file, as shells hand them over:
    // `corvane-plutil -p <(...)` names /dev/fd/N, a pipe with its writer.
    void processSubstitutionIsReadLikeAFile() {
        // The process substitution hands the tool a /dev/fd path to a pipe, not a regular file.
        const ToolRun run = runProgram("bash", {"-c", "\"$0\" -p <(printf '{\"a\": [1, true]}')", plutilPath()});
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        QCOMPARE(run.exitCode, 0);
        // -p prints arrays with their indices, "0 =>" and "1 =>", and indents two spaces per
        // level.
        QCOMPARE(run.out, QByteArray("{\n  \"a\" => [\n    0 => 1\n    1 => true\n  ]\n}\n"));
    }

    // Dates, data and UIDs need the readable fallback to become JSON.
    void readableJsonFallback() {
        QTemporaryDir dir;
        const QString path = dir.filePath("archive.plist");
        const ToolRun python = runProgram("python3", {"-c",
                                                      "import plistlib, sys, datetime\n"
                                                      "v = {'when': datetime.datetime(2024, 2, 29, 13, 5, 9, 250000),\n"
                                                      "     'blob': b'\\x00\\x01\\xfe\\xff', 'ref': plistlib.UID(7)}\n"
                                                      "open(sys.argv[1], 'wb').write(plistlib.dumps(v, fmt=plistlib.FMT_BINARY))",
                                                      path});
        QCOMPARE(python.exitCode, 0);
        // Without the fallback option, the date, data and UID are refused with the same message as
        // in the failure rows.
        const ToolRun refused = runPlutil({"-convert", "json", path});
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(QString::fromUtf8(refused.err), path + ": invalid object in plist for destination format\n");
        const ToolRun run = runPlutil({"-convert", "json", "-json-fallback", path});
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        // The conversion was in place, so the oracle reads the input path again.
        const QString read = oracleRead(path);
        // Data becomes base64 text and the UID its integer. Only the date's prefix up to whole
        // seconds is fixed, leaving the fractional part's rendering open.
        QVERIFY2(read.startsWith("json {\"blob\":\"AAH+/w==\",\"ref\":7,\"when\":\"2024-02-29T13:05:09"), qPrintable(read));
    }
};

// Runs the tests under a non-GUI application. The .moc include supplies the meta-object code for
// the Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(TestPlutilContract)
#include "tst_plutil_contract.moc"

// corvane-plutil on machines less generous than a developer's: without /proc
// (chroots, small containers: unnamed temporaries cannot be given a name
// there), under a memory limit, and with file names as long as the file
// system allows.
#include "PlutilProcess.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray kPlist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                          "<dict>\n\t<key>name</key>\n\t<string>Größe</string>\n</dict>\n</plist>\n";
const QString kValue = R"({"name":"Größe"})";

void writeAll(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A name of exactly 250 bytes in UTF-8, mostly three-byte characters, as
// long export names in Chinese or Japanese get.
QString longName() {
    const QString name = QString(81, QChar(0x6F22)) + "a.plist";
    return name.toUtf8().size() == 250 ? name : QString();
}

}  // namespace

class TestPlutilConstrained : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    // Runs corvane-plutil with `args` through `shell`, a bash script run
    // with "$@" the tool and its arguments.
    static ToolRun runThrough(const QString &shell, const QStringList &args) {
        return runProgram("bash", QStringList{"-c", shell, "bash", plutilPath()} + args);
    }

    // Without /proc: a new mount namespace (of a new user namespace, so no
    // privilege is needed where the system allows those) with an empty
    // /proc. Empty when the system does not allow it.
    static QString withoutProc() {
        static const QString shell =
            "exec unshare --map-root-user --mount sh -c 'mount -t tmpfs none /proc && exec \"$0\" \"$@\"' \"$@\"";
        static const bool permitted = [] {
            if (QStandardPaths::findExecutable("unshare").isEmpty()) return false;
            const ToolRun probe = runProgram("bash", {"-c", shell, "bash", "sh", "-c", "test ! -e /proc/self"});
            return probe.exitCode == 0;
        }();
        return permitted ? shell : QString();
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // Each way of writing a result: in place (a file replaced), beside (-e)
    // and elsewhere (-o, a new file and an existing one), with a short name
    // and a 250-byte one, with /proc and without.
    void writes_data() {
        QTest::addColumn<bool>("noProc");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("expected");
        const QString longer = longName();
        QVERIFY(!longer.isEmpty());
        for (const bool noProc : {false, true}) {
            for (const QString &name : {QString("in.plist"), longer}) {
                const QString tag = QString(noProc ? "no /proc, " : "") + (name == longer ? "250-byte name, " : "");
                const QString stem = name.chopped(6);
                QTest::newRow(qPrintable(tag + "in place")) << noProc << name << QStringList{"-convert", "binary1", "@"}
                                                            << name << "binary " + kValue;
                QTest::newRow(qPrintable(tag + "-e")) << noProc << name << QStringList{"-convert", "json", "-e", "json", "@"}
                                                      << stem + ".json" << "json " + kValue;
                QTest::newRow(qPrintable(tag + "-o, a new file"))
                    << noProc << name << QStringList{"-convert", "xml1", "-o", "@new", "@"} << stem + ".new" << "xml " + kValue;
                QTest::newRow(qPrintable(tag + "-o over a file"))
                    << noProc << name << QStringList{"-convert", "xml1", "-o", "@old", "@"} << stem + ".old" << "xml " + kValue;
            }
        }
    }

    void writes() {
        QFETCH(bool, noProc);
        QFETCH(QString, name);
        QFETCH(QStringList, args);
        QFETCH(QString, result);
        QFETCH(QString, expected);
        QString shell = "exec \"$@\"";
        if (noProc) {
#if defined(__SANITIZE_ADDRESS__)
            QSKIP("AddressSanitizer's runtime reads /proc/self/maps and cannot start without /proc");
#endif
            shell = withoutProc();
            if (shell.isEmpty()) QSKIP("no mount namespace without /proc can be made here (unshare not permitted)");
        }
        QTemporaryDir work(dir_.filePath("XXXXXX"));
        const QString in = work.filePath(name);
        writeAll(in, kPlist);
        writeAll(work.filePath(name.chopped(6) + ".old"), "old bytes");
        QStringList expanded;
        for (const QString &arg : args)
            expanded << (arg == "@" ? in : arg == "@new" || arg == "@old" ? work.filePath(name.chopped(6) + "." + arg.mid(1)) : arg);

        const ToolRun run = runThrough(shell, expanded);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(oracleRead(work.filePath(result)), expected);
        // No temporary left behind, and nothing else made.
        const QStringList left = QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &entry : left) QVERIFY2(!entry.startsWith('.'), qPrintable(entry));
    }

    // Under a memory limit, a file whose value tree does not fit fails alone,
    // with a message naming it, and the next file is still read; the exit
    // status says that one failed.
    void aFileTooLargeForTheMemoryFailsAlone_data() {
        QTest::addColumn<QStringList>("verb");
        QTest::addColumn<QString>("success");  // what the small file's success leaves on standard output
        QTest::newRow("-lint") << QStringList{"-lint"} << "small.plist: OK";
        QTest::newRow("-p") << QStringList{"-p"} << "Größe";
        QTest::newRow("-convert xml1 (through a value tree)") << QStringList{"-convert", "xml1", "-o", "-"} << "Größe";
        QTest::newRow("-insert") << QStringList{"-insert", "added", "-bool", "YES"} << "";
    }
    void aFileTooLargeForTheMemoryFailsAlone() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer's shadow memory exceeds any address-space limit");
#endif
        QFETCH(QStringList, verb);
        QFETCH(QString, success);
        QTemporaryDir work(dir_.filePath("XXXXXX"));
        // 8 MB of text, a million values: the file is read, its tree (about
        // 100 MB) cannot be built in 64 MiB.
        QByteArray large = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<array>\n";
        large += QByteArray("<true/>\n").repeated(1000000);
        large += "</array>\n</plist>\n";
        const QString big = work.filePath("big.plist");
        const QString small = work.filePath("small.plist");
        writeAll(big, large);
        writeAll(small, kPlist);

        const ToolRun run = runThrough("ulimit -v 65536 && exec \"$@\"", verb + QStringList{big, small});
        QCOMPARE(run.exitStatus, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(QString::fromUtf8(run.err), big + ": not enough memory to read the file\n");
        if (!success.isEmpty()) QVERIFY2(QString::fromUtf8(run.out).contains(success), run.out.constData());
        if (verb.first() == "-insert") QVERIFY(oracleRead(small).contains(R"("added":true)"));
        QCOMPARE(QFileInfo(big).size(), qint64(large.size()));  // untouched
    }

    // XML and JSON convert to binary in an address space of a small multiple
    // of the input (what they use): nothing is reserved for the worst case a
    // text of that size could hold. (With the reservations, this XML needed
    // six times its size, this JSON nine times.)
    void largeTextConvertsInAnAddressSpaceNearItsSize_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("times");  // the input's size
        QTest::newRow("XML") << "xml1" << 3;
        QTest::newRow("JSON") << "json" << 6;
    }
    void largeTextConvertsInAnAddressSpaceNearItsSize() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer's shadow memory exceeds any address-space limit");
#endif
        QFETCH(QString, from);
        QFETCH(int, times);
        QTemporaryDir work(dir_.filePath("XXXXXX"));
        // 30 MB of XML: records of a few short, mostly distinct values.
        QByteArray xml = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<array>\n";
        for (int i = 0; i < 160000; ++i)
            xml += "<dict><key>name</key><string>record " + QByteArray::number(i) +
                   "</string><key>size</key><integer>" + QByteArray::number(i * 7) +
                   "</integer><key>ratio</key><real>" + QByteArray::number(i / 3.0) +
                   "</real><key>tags</key><array><string>a" + QByteArray::number(i % 97) +
                   "</string><true/></array></dict>\n";
        xml += "</array>\n</plist>\n";
        const QString source = work.filePath("large.plist");
        writeAll(source, xml);
        if (from == "json") QCOMPARE(runPlutil({"-convert", "json", source}).exitCode, 0);  // in place
        const qint64 size = QFileInfo(source).size();
        QVERIFY(size > (qint64(8) << 20));

        const QString limit = QString::number(times * size / 1024 + 16384);  // KiB, with 16 MiB for the program
        const ToolRun run = runThrough("ulimit -v " + limit + " && exec \"$@\"",
                                       {"-convert", "binary1", "-o", work.filePath("out.plist"), source});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QVERIFY(oracleRead(work.filePath("out.plist")).startsWith(R"(binary [{"name":"record 0","ratio":0)"));
    }
};

QTEST_GUILESS_MAIN(TestPlutilConstrained)
#include "tst_plutil_constrained.moc"

// What corvane-plutil asks of the file system when it writes, seen through
// strace: a file of the user's that is replaced is replaced by a rename of
// contents already flushed to the disk, and never rewritten in place; a new
// file appears whole by a link of the written file to its name, not flushed
// (a crash can lose it, but nothing that was there before); and a conversion
// run's working copies are replaced without a flush. A CSV conversion's result, written into the
// run's private folder, is not flushed either.
#include "PlutilProcess.h"

#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray kPlist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                          "<dict>\n\t<key>name</key>\n\t<string>Größe</string>\n</dict>\n</plist>\n";

void writeAll(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace

class TestPlutilDurability : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString strace_;

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        strace_ = QStandardPaths::findExecutable("strace");
        if (strace_.isEmpty()) QSKIP("strace is not installed (scripts/setup.sh installs it)");
        const ToolRun probe = runProgram(strace_, {"-o", "/dev/null", "/bin/true"});
        if (probe.exitCode != 0) QSKIP("strace cannot trace here (no ptrace)");
    }

    // "@" is the input file (in.plist, always there), "@old" a file that
    // exists before the run, "@new" one that does not; `target` is the file
    // written. events: what happens to the target, in order ("fsync" for a
    // flush of any file, "rename" for a rename onto the target, "link" for a
    // written file linked to the target's name).
    void writes_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("workingCopy");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("events");
        const QStringList flushedThenRenamed{"fsync", "rename"};
        const QStringList renamedOnly{"rename"};
        const QStringList linkedOnly{"link"};
        QTest::newRow("in place") << QStringList{"-convert", "binary1", "@"} << false << "@" << flushedThenRenamed;
        QTest::newRow("-o over an existing file")
            << QStringList{"-convert", "json", "-o", "@old", "@"} << false << "@old" << flushedThenRenamed;
        QTest::newRow("edit in place") << QStringList{"-insert", "n", "-integer", "1", "@"} << false << "@"
                                       << flushedThenRenamed;
        QTest::newRow("-e over an existing file")
            << QStringList{"-convert", "json", "-e", "old", "@"} << false << "@old" << flushedThenRenamed;
        QTest::newRow("-o to a new file") << QStringList{"-convert", "xml1", "-o", "@new", "@"} << false << "@new"
                                          << linkedOnly;
        QTest::newRow("-e beside, new") << QStringList{"-convert", "json", "-e", "new", "@"} << false << "@new"
                                        << linkedOnly;
        QTest::newRow("a run's working copy in place")
            << QStringList{"-convert", "binary1", "@"} << true << "@" << renamedOnly;
    }

    void writes() {
        QFETCH(QStringList, args);
        QFETCH(bool, workingCopy);
        QFETCH(QString, target);
        QFETCH(QStringList, events);

        QTemporaryDir work(dir_.filePath("XXXXXX"));
        const QString in = work.filePath("in.plist");
        writeAll(in, kPlist);
        // "-e old" names in.old, so that file exists, as does old.json.
        writeAll(work.filePath("in.old"), "old bytes");
        writeAll(work.filePath("old.json"), "old bytes");
        const auto expand = [&](const QString &placeholder) {
            if (placeholder == "@") return in;
            if (placeholder == "@old") return work.filePath(args.contains("-e") ? "in.old" : "old.json");
            if (placeholder == "@new") return work.filePath(args.contains("-e") ? "in.new" : "new.json");
            return placeholder;
        };
        QStringList expanded;
        for (const QString &arg : args) expanded << expand(arg);
        const QString targetPath = expand(target);

        const QString log = work.filePath("strace.log");
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("CORVANE_PLUTIL_NO_FSYNC");
        if (workingCopy) environment.insert("CORVANE_PLUTIL_NO_FSYNC", "1");
        // A sanitizer build's leak checker cannot run under ptrace.
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
        process.setProcessEnvironment(environment);
        process.start(strace_, QStringList{"-f", "-qq", "-e", "trace=fsync,fdatasync,rename,renameat,renameat2,linkat,open,openat",
                                           "-o", log, plutilPath()} +
                                   expanded);
        QVERIFY(process.waitForFinished(60000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        QFile trace(log);
        QVERIFY(trace.open(QIODevice::ReadOnly));

        QStringList seen;
        const QString quotedTarget = '"' + targetPath + '"';
        for (const QByteArray &rawLine : trace.readAll().split('\n')) {
            const QString line = QString::fromUtf8(rawLine);
            if (line.contains("fsync(") || line.contains("fdatasync(")) seen << "fsync";
            else if (line.contains("rename") && line.trimmed().section(',', -2).contains(quotedTarget)) seen << "rename";
            else if (line.contains("linkat(") && line.contains(quotedTarget)) seen << "link";
            else if (line.contains("open") && line.contains(quotedTarget) && (line.contains("O_WRONLY") || line.contains("O_RDWR")))
                seen << "written in place";
        }
        QCOMPARE(seen, events);
        // Nothing left beside: neither a temporary nor a replaced file's old bytes.
        const QStringList left = QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &name : left) QVERIFY2(!name.startsWith('.'), qPrintable(name));
        QCOMPARE(oracleRead(targetPath).left(6), QString(args.contains("binary1") ? "binary" : args.contains("json") ? "json {" : "xml {\""));
    }

    // corvane-convert turns a CSV file into each format without one flush:
    // the result is made in the run's folder and then moved into --out.
    void csvConversionFlushesNothing_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("resultName");
        QTest::newRow("binary") << "binary1" << "table.plist";
        QTest::newRow("XML") << "xml1" << "table.plist";
        QTest::newRow("JSON") << "json" << "table.json";
    }
    void csvConversionFlushesNothing() {
        QFETCH(QString, format);
        QFETCH(QString, resultName);
        QTemporaryDir work(dir_.filePath("XXXXXX"));
        writeAll(work.filePath("table.csv"), "name,size\nGröße,1\n\"a, b\",2\n");
        const QString log = work.filePath("strace.log");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(strace_, {"-f", "-qq", "-e", "trace=fsync,fdatasync,sync_file_range,syncfs", "-o", log,
                                QStringLiteral(CORVANE_BIN_DIR "/corvane-convert"), "--to", format, "--out",
                                work.filePath("out"), work.filePath("table.csv")});
        QVERIFY(process.waitForFinished(60000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        QFile trace(log);
        QVERIFY(trace.open(QIODevice::ReadOnly));
        const QByteArray calls = trace.readAll().trimmed();
        QVERIFY2(calls.isEmpty(), calls.constData());
        const QString result = work.filePath("out/" + resultName);
        const QString kind = format == "binary1" ? "binary" : format == "json" ? "json" : "xml";
        QCOMPARE(oracleRead(result), kind + R"( [{"name":"Größe","size":"1"},{"name":"a, b","size":"2"}])");
    }
};

QTEST_GUILESS_MAIN(TestPlutilDurability)
#include "tst_plutil_durability.moc"

// What corvane-plutil asks of the file system when it writes, seen through
// strace: a file of the user's that is replaced is replaced by a rename of
// contents already flushed to the disk, after which the folder is flushed,
// and never rewritten in place; a new
// file appears whole by a link of the written file to its name, not flushed
// (a crash can lose it, but nothing that was there before); and a conversion
// run's working copies, in its private folder and named by the run's private
// option, are replaced without a flush. Neither an inherited environment nor
// the option alone drops the flush of a user's file. A conversion run's
// results, written into the run's private folder, are not flushed either.
#include "PlutilProcess.h"

#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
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
    // exists before the run, "@new" one that does not, "@link" a symbolic
    // link beside the input to a user's file elsewhere; `target` is the file
    // written. folder: where the input is ("user": an ordinary folder; "run":
    // one made as a run makes its private folder; "open run": the same open
    // to others). option: the run's private option is passed; variable: the
    // environment holds the former no-flush switch. events: what happens to
    // the target, in order ("fsync" for a flush of any file, "fsync folder"
    // for a flush of the target's folder, "rename" for a rename onto the
    // target, "link" for a written file linked to the target's name).
    void writes_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("option");
        QTest::addColumn<bool>("variable");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("events");
        const QStringList flushedThenRenamed{"fsync", "rename", "fsync folder"};
        const QStringList renamedOnly{"rename"};
        const QStringList linkedOnly{"link"};
        QTest::newRow("in place") << QStringList{"-convert", "binary1", "@"} << "user" << false << false << "@"
                                  << flushedThenRenamed;
        QTest::newRow("-o over an existing file")
            << QStringList{"-convert", "json", "-o", "@old", "@"} << "user" << false << false << "@old"
            << flushedThenRenamed;
        QTest::newRow("edit in place") << QStringList{"-insert", "n", "-integer", "1", "@"} << "user" << false
                                       << false << "@" << flushedThenRenamed;
        QTest::newRow("-e over an existing file")
            << QStringList{"-convert", "json", "-e", "old", "@"} << "user" << false << false << "@old"
            << flushedThenRenamed;
        QTest::newRow("-o to a new file") << QStringList{"-convert", "xml1", "-o", "@new", "@"} << "user" << false
                                          << false << "@new" << linkedOnly;
        QTest::newRow("-e beside, new") << QStringList{"-convert", "json", "-e", "new", "@"} << "user" << false
                                        << false << "@new" << linkedOnly;
        QTest::newRow("a run's working copy in place")
            << QStringList{"-convert", "binary1", "@"} << "run" << true << false << "@" << renamedOnly;
        QTest::newRow("a run's working copy, -e over an existing file")
            << QStringList{"-convert", "json", "-e", "old", "@"} << "run" << true << false << "@old" << renamedOnly;
        // The switch a user's shell may have inherited is no switch at all.
        QTest::newRow("inherited variable, a user's file in place")
            << QStringList{"-convert", "binary1", "@"} << "user" << false << true << "@" << flushedThenRenamed;
        QTest::newRow("inherited variable, a run's working copy without the option")
            << QStringList{"-convert", "binary1", "@"} << "run" << false << true << "@" << flushedThenRenamed;
        // The option holds only where the tool finds a run's private folder.
        QTest::newRow("option, a user's file")
            << QStringList{"-convert", "binary1", "@"} << "user" << true << true << "@" << flushedThenRenamed;
        QTest::newRow("option, a run folder others can enter")
            << QStringList{"-convert", "binary1", "@"} << "open run" << true << false << "@" << flushedThenRenamed;
        QTest::newRow("option, a link in a run folder to a user's file")
            << QStringList{"-convert", "json", "-o", "@link", "@"} << "run" << true << false << "@link"
            << flushedThenRenamed;
    }

    void writes() {
        QFETCH(QStringList, args);
        QFETCH(QString, folder);
        QFETCH(bool, option);
        QFETCH(bool, variable);
        QFETCH(QString, target);
        QFETCH(QStringList, events);

        QTemporaryDir parent(dir_.filePath("XXXXXX"));
        QDir work(parent.path());
        if (folder != "user") {
            // As a run makes its folder: a UUID in capitals, mode 0700.
            const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            QVERIFY(work.mkdir(name));
            QVERIFY(work.cd(name));
            QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
            if (folder == "open run") permissions |= QFile::ReadOther | QFile::ExeOther;
            QVERIFY(QFile::setPermissions(work.path(), permissions));
        }
        const QString in = work.filePath("in.plist");
        writeAll(in, kPlist);
        // "-e old" names in.old, so that file exists, as does old.json.
        writeAll(work.filePath("in.old"), "old bytes");
        writeAll(work.filePath("old.json"), "old bytes");
        const QString usersFile = parent.filePath("users.json");
        writeAll(usersFile, "old bytes");
        QVERIFY(QFile::link(usersFile, work.filePath("link.json")));
        const auto expand = [&](const QString &placeholder) {
            if (placeholder == "@") return in;
            if (placeholder == "@old") return work.filePath(args.contains("-e") ? "in.old" : "old.json");
            if (placeholder == "@new") return work.filePath(args.contains("-e") ? "in.new" : "new.json");
            if (placeholder == "@link") return work.filePath("link.json");
            return placeholder;
        };
        QStringList expanded;
        if (option) expanded << "--run-working-copies";
        for (const QString &arg : args) expanded << expand(arg);
        // A link's file is written where the link leads.
        const QString targetPath = target == "@link" ? usersFile : expand(target);

        const QString log = parent.filePath("strace.log");
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("CORVANE_PLUTIL_NO_FSYNC");
        if (variable) environment.insert("CORVANE_PLUTIL_NO_FSYNC", "1");
        // A sanitizer build's leak checker cannot run under ptrace.
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
        process.setProcessEnvironment(environment);
        process.start(strace_, QStringList{"-f", "-qq", "-e", "trace=fsync,fdatasync,rename,renameat,renameat2,linkat,open,openat,close",
                                           "-o", log, plutilPath()} +
                                   expanded);
        QVERIFY(process.waitForFinished(60000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        QFile trace(log);
        QVERIFY(trace.open(QIODevice::ReadOnly));

        QStringList seen;
        // Names are given relative to the folder, which is opened once; it
        // is opened again as "." to be flushed. Descriptors are numbers
        // that the trace shows as "fsync(5)".
        const QString quotedTarget = '"' + QFileInfo(targetPath).fileName() + '"';
        QSet<QString> folderDescriptors;
        static const QRegularExpression openedFolder(R"(openat\(\d+, "\.", [^)]*O_DIRECTORY[^)]*\) = (\d+))");
        static const QRegularExpression flush(R"(f(?:data)?sync\((\d+)\))");
        static const QRegularExpression closed(R"(close\((\d+)\))");
        for (const QByteArray &rawLine : trace.readAll().split('\n')) {
            const QString line = QString::fromUtf8(rawLine);
            if (const auto opened = openedFolder.match(line); opened.hasMatch()) folderDescriptors << opened.captured(1);
            if (const auto gone = closed.match(line); gone.hasMatch()) folderDescriptors.remove(gone.captured(1));
            if (const auto flushed = flush.match(line); flushed.hasMatch())
                seen << (folderDescriptors.contains(flushed.captured(1)) ? "fsync folder" : "fsync");
            else if (line.contains("rename") && line.trimmed().section(',', -2).contains(quotedTarget)) seen << "rename";
            else if (line.contains("linkat(") && line.contains(quotedTarget)) seen << "link";
            else if (line.contains("open") && line.contains(quotedTarget) && (line.contains("O_WRONLY") || line.contains("O_RDWR")))
                seen << "written in place";
        }
        QCOMPARE(seen, events);
        // Nothing left beside: neither a temporary nor a replaced file's old bytes.
        const QStringList left = work.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &name : left) QVERIFY2(!name.startsWith('.'), qPrintable(name));
        QCOMPARE(oracleRead(targetPath).left(6), QString(args.contains("binary1") ? "binary" : args.contains("json") ? "json {" : "xml {\""));
    }

    // corvane-convert converts a property list or a CSV file into each
    // format without one flush: the result is made in the run's folder (a
    // property list by the corvane-plutil beside it, told by the run's
    // private option that it converts working copies) and then moved into
    // --out.
    void aRunFlushesNothing_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("resultName");
        QTest::newRow("CSV to binary") << "table.csv" << "binary1" << "table.plist";
        QTest::newRow("CSV to XML") << "table.csv" << "xml1" << "table.plist";
        QTest::newRow("CSV to JSON") << "table.csv" << "json" << "table.json";
        QTest::newRow("property list to binary") << "table.plist" << "binary1" << "table.plist";
        QTest::newRow("property list to XML") << "table.plist" << "xml1" << "table.plist";
        QTest::newRow("property list to JSON") << "table.plist" << "json" << "table.json";
    }
    void aRunFlushesNothing() {
        QFETCH(QString, input);
        QFETCH(QString, format);
        QFETCH(QString, resultName);
        QTemporaryDir work(dir_.filePath("XXXXXX"));
        writeAll(work.filePath("table.csv"), "name,size\nGröße,1\n\"a, b\",2\n");
        writeAll(work.filePath("table.plist"),
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n"
                 "<dict><key>name</key><string>Größe</string><key>size</key><string>1</string></dict>\n"
                 "<dict><key>name</key><string>a, b</string><key>size</key><string>2</string></dict>\n"
                 "</array>\n</plist>\n");
        const QString log = work.filePath("strace.log");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
        environment.remove("CORVANE_PLUTIL");  // the tool beside corvane-convert
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(strace_, {"-f", "-qq", "-e", "signal=none", "-e", "trace=fsync,fdatasync,sync_file_range,syncfs", "-o", log,
                                QStringLiteral(CORVANE_BIN_DIR "/corvane-convert"), "--to", format, "--out",
                                work.filePath("out"), work.filePath(input)});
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

// corvane-convert as a user runs it: usage errors, names made unique as the
// list makes them, status lines, one line per failure, moves that never
// overwrite, clean-up and exit status. The real corvane-plutil converts.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// One finished run of corvane-convert. exitCode stays -1 until a run fills it in.
struct Outcome {
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
};

}  // namespace

class TestConvertCommand : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // The TMPDIR handed to every run; it is set in initTestCase. Any run folder still in it after
    // a run counts as left behind.
    QString _jobs;

    // Creates the parent folders as needed and gives back the full path. A file that cannot be
    // written ends the whole test program through qFatal, not just the current test.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = _dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(bytes);
        return path;
    }

    // A one-entry dictionary {"name": string}. The bytes go in unescaped, so callers pass text
    // that needs no XML escaping, and raw UTF-8 stays UTF-8.
    static QByteArray xmlPlist(const QByteArray &string)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n\t<key>name</key>\n\t<string>"
            + string + "</string>\n</dict>\n</plist>\n";
    }

    // The copied environment points TMPDIR at _jobs and drops CORVANE_PLUTIL, so the
    // corvane-plutil beside corvane-convert is used. A run longer than a minute ends the test
    // program.
    Outcome run(const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", _jobs);
        environment.remove("CORVANE_PLUTIL");  // the tool beside corvane-convert
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(CORVANE_BIN_DIR "/corvane-convert"), arguments);
        if (!process.waitForFinished(60000))
            qFatal("corvane-convert did not finish");
        return Outcome{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                       QString::fromUtf8(process.readAllStandardError())};
    }

    // What Python's plistlib reads from a file, as JSON text (or an error).
    static QString plistlibReads(const QString &path)
    {
        QProcess python;
        // Text starting with "[" or "{" is read as JSON, anything else by plistlib. sort_keys
        // fixes the key order, and json.dumps' default separators give the ", " and ": " that the
        // expected strings below are written with.
        python.start("python3", {"-c",
                                 "import json,plistlib,sys\n"
                                 "data=open(sys.argv[1],'rb').read()\n"
                                 "print(json.dumps(json.loads(data) if data[:1] in b'[{' else plistlib.loads(data),"
                                 "sort_keys=True))",
                                 path});
        python.waitForFinished(30000);
        // The exit code is not looked at: a Python error lands in the returned text and so fails
        // whatever comparison it meets.
        return QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError()).trimmed();
    }

    // corvane-convert with its standard error on a pseudo-terminal, as in an
    // interactive shell; standard output stays a pipe. Gives the terminal's
    // bytes as standardError.
    Outcome runOnATerminal(const QStringList &arguments)
    {
        // The master side is read by this process; the slave side becomes the child's standard
        // error below.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            qFatal("no pseudo-terminal");
        const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        if (slave < 0)
            qFatal("no pseudo-terminal");
        // Read while it runs: a full terminal buffer would block the writer.
        QByteArray terminal;
        // Collects everything written to the terminal until read reports end of data or an error
        // other than EINTR.
        std::thread reader([&terminal, master] {
            char buffer[4096];
            for (;;) {
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n > 0)
                    terminal.append(buffer, n);
                else if (n < 0 && errno == EINTR)
                    continue;
                else
                    break;  // EIO once the last writer has closed the terminal
            }
        });
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", _jobs);
        environment.remove("CORVANE_PLUTIL");
        process.setProcessEnvironment(environment);
        // With the error channel forwarded, QProcess gives the child no pipe for standard error,
        // and the modifier then points it at the terminal's slave side.
        process.setChildProcessModifier([slave] { ::dup2(slave, STDERR_FILENO); });
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(CORVANE_BIN_DIR "/corvane-convert"), arguments);
        // Finishing is only recorded here; the qFatal waits until the reader thread is joined and
        // both descriptors are closed.
        const bool finished = process.waitForFinished(60000);
        ::close(slave);
        reader.join();
        ::close(master);
        if (!finished)
            qFatal("corvane-convert did not finish");
        return Outcome{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                       QString::fromUtf8(terminal)};
    }

    // Hidden entries are listed too, so a leftover whose name starts with a dot is still counted.
    QStringList leftoverJobDirectories() const
    {
        return QDir(_jobs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // Alive, and not a zombie waiting for its reaper.
    static bool isRunning(pid_t pid)
    {
        // A missing /proc entry means the process is gone and reaped, which counts as not running.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = stat.readAll();
        // The command name in parentheses may itself contain ")" or spaces, hence the last ")". In
        // "1234 (sh) Z 1 ..." it sits at index 8 and the state letter at 8 + 2 = 10, which is 'Z'
        // for a zombie.
        const qsizetype afterName = text.lastIndexOf(')');
        return afterName >= 0 && text.size() > afterName + 2 && text.at(afterName + 2) != 'Z';
    }

private slots:
    void initTestCase()
    {
        // Every other test relies on the real corvane-plutil beside corvane-convert.
        QVERIFY(QFileInfo(CORVANE_BIN_DIR "/corvane-plutil").isExecutable());
        // The jobs folder lives inside _dir, so it goes away with the rest of the test's files.
        _jobs = _dir.filePath("jobs");
        QVERIFY(QDir().mkpath(_jobs));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("complaint");
        // Each row needs exit status 2, the complaint somewhere on standard error, and the usage
        // text after it.
        QTest::newRow("no --out") << QStringList{"a.plist"} << "--out DIR is required";
        QTest::newRow("no files") << QStringList{"--out", "x"} << "no files";
        QTest::newRow("bad format") << QStringList{"--to", "xml", "--out", "x", "a"} << "--to takes xml1, binary1 or json";
        QTest::newRow("bad extension") << QStringList{"--xml-extension", "txt", "--out", "x", "a"} << "--xml-extension";
        QTest::newRow("unknown option") << QStringList{"--frobnicate", "--out", "x", "a"} << "frobnicate";
        // "-" among the files is refused as a usage error, not taken as standard input.
        QTest::newRow("standard input") << QStringList{"--out", "x", "a.plist", "-"} << "\"-\" (standard input)";
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, complaint);
        const Outcome outcome = run(arguments);
        QCOMPARE(outcome.exitCode, 2);
        QVERIFY2(outcome.standardError.contains(complaint), qPrintable(outcome.standardError));
        QVERIFY(outcome.standardError.contains("Usage: corvane-convert"));
    }

    void convertsIntoANewFolder_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("extraArguments");
        QTest::addColumn<QString>("extension");
        QTest::newRow("xml") << "xml1" << QStringList{} << "plist";
        QTest::newRow("xml as .xml") << "xml1" << QStringList{"--xml-extension", "xml"} << "xml";
        QTest::newRow("binary") << "binary1" << QStringList{} << "plist";
        QTest::newRow("json") << "json" << QStringList{} << "json";
    }
    void convertsIntoANewFolder()
    {
        QFETCH(QString, format);
        QFETCH(QStringList, extraArguments);
        QFETCH(QString, extension);
        // The data tag names the row's own folder, so the rows never share inputs or results.
        const QString tag = QTest::currentDataTag();
        const QString first = write(tag + "/one/Info.plist", xmlPlist("first"));
        // The second value holds non-ASCII text, to check that it survives each output format.
        const QString second = write(tag + "/two/Info.plist", xmlPlist("second ünïcode"));
        // Neither this folder nor its parent exists yet; the run has to create both.
        const QString output = _dir.filePath(tag + "/out/new");  // missing, parents too

        const Outcome outcome = run(QStringList{"--to", format} + extraArguments + QStringList{"--out", output, first, second});
        QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.standardError));
        // Standard output holds what scripts read, one line per result, and
        // nothing else; a standard error that is no terminal gets no progress.
        const QStringList lines = outcome.standardOutput.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        // Only the start of each line is fixed: the first result ends "Info." plus its extension,
        // while the second may carry a suffix after "Info".
        QVERIFY2(lines[0].startsWith(first + " -> " + output + "/Info."), qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith(second + " -> " + output + "/Info"), qPrintable(lines[1]));
        QCOMPARE(outcome.standardError, QString());

        // The second Info gets a unique suffix, as in the list.
        const QStringList results = QDir(output).entryList(QDir::Files, QDir::Name);
        QCOMPARE(results.size(), 2);
        QVERIFY(results.contains("Info." + extension));
        // Picks whichever entry is not the plain name: index 1 when the plain name sorts first,
        // otherwise index 0.
        const QString suffixed = results.at(results.indexOf("Info." + extension) == 0 ? 1 : 0);
        // Only the shape of the unique name is checked (the "Info" prefix, the extension, more
        // than 20 characters), not its exact form.
        QVERIFY2(suffixed.startsWith("Info") && suffixed.endsWith("." + extension) && suffixed.size() > 20,
                 qPrintable(suffixed));
        QCOMPARE(plistlibReads(output + "/Info." + extension), QString(R"({"name": "first"})"));
        QCOMPARE(plistlibReads(output + "/" + suffixed), QString(R"({"name": "second \u00fcn\u00efcode"})"));
        // A binary property list starts with the eight bytes "bplist00".
        if (format == "binary1") {
            QFile binary(output + "/Info.plist");
            QVERIFY(binary.open(QIODevice::ReadOnly));
            QCOMPARE(binary.read(8), QByteArray("bplist00"));
        }
        QVERIFY(leftoverJobDirectories().isEmpty());
        // Sources are untouched.
        QFile source(first);
        QVERIFY(source.open(QIODevice::ReadOnly));
        // The sources must still hold exactly the bytes written at the start.
        QCOMPARE(source.readAll(), xmlPlist("first"));
    }

    void failuresAreReportedAndNothingIsOverwritten()
    {
        const QString good = write("mixed/good.plist", xmlPlist("good"));
        // A key with no value after it, so the file copies but cannot convert.
        const QString broken = write("mixed/broken.plist", "<plist version=\"1.0\"><dict><key>x</key></dict>");
        const QString taken = write("mixed/taken.plist", xmlPlist("new"));
        const QString missing = _dir.filePath("mixed/missing.plist");
        const QString output = _dir.filePath("mixed/out");
        // A file already at taken's result name, which the run must not overwrite.
        write("mixed/out/taken.json", "keep me");

        const Outcome outcome =
            run({"--to", "json", "--out", output, good, broken, taken, missing, good /* given twice: once */});
        QCOMPARE(outcome.exitCode, 1);
        const QStringList errorLines = outcome.standardError.split('\n', Qt::SkipEmptyParts);
        // Exactly three errors are expected: missing fails to copy, broken fails to convert, and
        // taken's result cannot be moved over the existing taken.json.
        QCOMPARE(errorLines.size(), 3);
        // Copy failures first, then conversion failures, then the moves.
        QVERIFY2(errorLines[0].startsWith("corvane-convert: " + missing + ": ")
                     && errorLines[0].contains("No such file or directory"),
                 qPrintable(errorLines[0]));
        QVERIFY2(errorLines[1].startsWith("corvane-convert: " + broken + ": "), qPrintable(errorLines[1]));
        QVERIFY2(errorLines[2].startsWith("corvane-convert: " + taken + ": ") && errorLines[2].contains("already exists"),
                 qPrintable(errorLines[2]));

        QFile kept(output + "/taken.json");
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("keep me"));
        QCOMPARE(plistlibReads(output + "/good.json"), QString(R"({"name": "good"})"));
        // Only good's result and the kept file are in the folder, so the failed move wrote nothing
        // under another name.
        QCOMPARE(QDir(output).entryList(QDir::Files, QDir::Name), (QStringList{"good.json", "taken.json"}));
        QVERIFY(leftoverJobDirectories().isEmpty());
    }

    // "Info.backup.plist" and "Info.plist" get the export names "Info.backup"
    // and "Info", and both the working name Info.plist: the first of them
    // that copies makes it (the other fails to copy), and a failure to
    // convert it names that file.
    void aSharedWorkingNameIsReportedUnderTheFileThatMadeIt_data()
    {
        QTest::addColumn<bool>("backupExists");
        QTest::addColumn<QString>("copyFails");
        QTest::addColumn<QString>("conversionFails");
        QTest::newRow("the first file copies") << true << "Info.plist" << "Info.backup.plist";
        QTest::newRow("the first file is missing") << false << "Info.backup.plist" << "Info.plist";
    }
    void aSharedWorkingNameIsReportedUnderTheFileThatMadeIt()
    {
        QFETCH(bool, backupExists);
        QFETCH(QString, copyFails);
        QFETCH(QString, conversionFails);
        // The row's flag in the folder name keeps the two rows' files apart.
        const QString name = QStringLiteral("shared-%1").arg(backupExists);
        const QString folder = _dir.filePath(name);
        const QByteArray broken = "<plist version=\"1.0\"><dict><key>x</key></dict>";
        // In the first row the backup is broken and Info.plist good: the backup copies first and
        // takes the working name Info.plist, Info.plist then fails to copy, and the broken backup
        // fails to convert under its own name. In the second row the backup is missing and fails
        // to copy, so Info.plist takes the name and fails to convert.
        if (backupExists)
            write(name + "/Info.backup.plist", broken);
        write(name + "/Info.plist", backupExists ? xmlPlist("good") : broken);

        const Outcome outcome = run({"--to", "json", "--out", folder + "/out", folder + "/Info.backup.plist",
                                     folder + "/Info.plist"});
        QCOMPARE(outcome.exitCode, 1);
        const QStringList errorLines = outcome.standardError.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(errorLines.size(), 2);
        QVERIFY2(errorLines[0].startsWith("corvane-convert: " + folder + "/" + copyFails + ": "),
                 qPrintable(outcome.standardError));
        QVERIFY2(errorLines[1].startsWith("corvane-convert: " + folder + "/" + conversionFails + ": "),
                 qPrintable(outcome.standardError));
        QVERIFY(leftoverJobDirectories().isEmpty());
    }

    void everyFileFailing()
    {
        // The only input does not exist: exit status 1, nothing on standard output, and one error
        // line.
        const Outcome outcome = run({"--out", _dir.filePath("none/out"), _dir.filePath("none/a.plist")});
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.standardOutput, QString());
        QCOMPARE(outcome.standardError.count('\n'), 1);
        QVERIFY(leftoverJobDirectories().isEmpty());
    }

    // JSON holding what no property list can: listed as JSON, then each file
    // fails with the reader's reason.
    void jsonWithoutAPropertyListValueFailsWithTheReason()
    {
        // JSON null has no property-list counterpart.
        const QString null = write("json/null.json", R"({"a": [1, null]})");
        // 18446744073709551616 is 2^64, one past the largest unsigned 64-bit integer.
        const QString big = write("json/big.json", "[18446744073709551616]");
        // -1e400 is beyond the range of a double.
        const QString huge = write("json/huge.json", R"({"x": -1e400})");
        const Outcome outcome = run({"--out", _dir.filePath("json/out"), null, big, huge});
        QCOMPARE(outcome.exitCode, 1);
        const QStringList errorLines = outcome.standardError.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(errorLines.size(), 3);
        // The expected line numbers are all 1, since each file is a single line.
        QVERIFY2(errorLines[0].startsWith("corvane-convert: " + null + ": ")
                     && errorLines[0].endsWith("null has no property-list value (line 1)"),
                 qPrintable(errorLines[0]));
        QVERIFY2(errorLines[1].startsWith("corvane-convert: " + big + ": ")
                     && errorLines[1].contains("the integer does not fit in 64 bits"),
                 qPrintable(errorLines[1]));
        QVERIFY2(errorLines[2].startsWith("corvane-convert: " + huge + ": ")
                     && errorLines[2].endsWith("the number is too large for a double (line 1)"),
                 qPrintable(errorLines[2]));
        QVERIFY(leftoverJobDirectories().isEmpty());
    }

    // A spreadsheet's Windows-1252 CSV: every accented cell is marked, and
    // the user is told that values were changed.
    void aWindows1252CSVConvertsWithALossyWarning()
    {
        const QString csv = write("cp1252/names.csv", "name,town\nRen\xe9,Z\xfcrich\nAnna,Kra\x9cow\n");
        const QString output = _dir.filePath("cp1252/out");
        const Outcome outcome = run({"--to", "json", "--out", output, csv});
        QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.standardError));
        // The run still succeeds, with exactly one warning line naming the file.
        QCOMPARE(outcome.standardError,
                 "corvane-convert: warning: " + csv + ": the text could only be decoded with loss; some characters "
                                                      "may be wrong\n");
        // Appended to every cell that held a byte decoded with loss; "Anna" has none and stays
        // plain.
        const QString marked = " (encoding or data invalid)";
        QCOMPARE(plistlibReads(output + "/names.json"),
                 R"([{"name": "Ren\u00e9)" + marked + R"(", "town": "Z\u00fcrich)" + marked + R"("}, )"
                     + R"({"name": "Anna", "town": "Kra\u0153ow)" + marked + R"("}])");
    }

    // A named pipe never gets a writer and /dev/zero never ends: each fails
    // at once, the others convert (run() gives up after a minute).
    void filesThatAreNotRegularFilesFail()
    {
        QVERIFY(QDir(_dir.path()).mkpath("special"));
        const QString pipePlist = _dir.filePath("special/x.plist");
        const QString pipeCSV = _dir.filePath("special/y.csv");
        const QString zeros = _dir.filePath("special/z.plist");
        // A FIFO with no writer would block any reader that opens it and waits for data; the run
        // has to fail these at once instead.
        QCOMPARE(::mkfifo(QFile::encodeName(pipePlist).constData(), 0600), 0);
        QCOMPARE(::mkfifo(QFile::encodeName(pipeCSV).constData(), 0600), 0);
        // A link to /dev/zero: following the link still leads to a file that is not regular and
        // never ends.
        QVERIFY(QFile::link("/dev/zero", zeros));
        const QString good = write("special/good.plist", xmlPlist("good"));
        const QString output = _dir.filePath("special/out");

        const Outcome outcome = run({"--out", output, pipePlist, pipeCSV, zeros, good});
        QCOMPARE(outcome.exitCode, 1);
        const QStringList errorLines = outcome.standardError.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(errorLines.size(), 3);
        for (const QString &path : {pipePlist, pipeCSV, zeros}) {
            // value(0) gives an empty string when no line names the path, and the check then
            // fails.
            const QString line = errorLines.filter("corvane-convert: " + path + ": ").value(0);
            QVERIFY2(line.contains("it is not a regular file"), qPrintable(outcome.standardError));
        }
        // The regular file beside them still converts.
        QCOMPARE(QDir(output).entryList(QDir::Files), QStringList{"good.plist"});
        QVERIFY(leftoverJobDirectories().isEmpty());
    }

    // A tool named by CORVANE_PLUTIL gets the plain command line, never the
    // private option of the corvane-plutil beside corvane-convert, even when it is
    // a copy of that very program; that one gets the option first.
    void onlyTheToolBesideGetsThePrivateOption_data()
    {
        QTest::addColumn<bool>("replacement");
        QTest::newRow("a replacement tool") << true;
        QTest::newRow("the tool beside") << false;
    }
    void onlyTheToolBesideGetsThePrivateOption()
    {
        QFETCH(bool, replacement);
        const QString tag = QTest::currentDataTag();
        const QString input = write(tag + "/in.plist", xmlPlist("plain"));
        const QString recorded = _dir.filePath(tag + "/arguments");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", _jobs);
        environment.insert("RECORDED", recorded);
        environment.remove("CORVANE_PLUTIL");
        QString program = QStringLiteral(CORVANE_BIN_DIR "/corvane-convert");
        if (replacement) {
            const QString tool = write(tag + "/tool.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$RECORDED\"\n"
                                                         "exec \"$REAL_TOOL\" \"$@\"\n");
            QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            environment.insert("CORVANE_PLUTIL", tool);
            environment.insert("REAL_TOOL", CORVANE_BIN_DIR "/corvane-plutil");
        } else {
            // corvane-convert beside a recording stand-in named corvane-plutil.
            const QString folder = _dir.filePath(tag + "/bin");
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::copy(program, folder + "/corvane-convert"));
            QVERIFY(QFile::setPermissions(folder + "/corvane-convert",
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            const QString tool = write(tag + "/bin/corvane-plutil", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$RECORDED\"\n"
                                                                    "exec \"$REAL_TOOL\" \"$@\"\n");
            QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            environment.insert("REAL_TOOL", CORVANE_BIN_DIR "/corvane-plutil");
            program = folder + "/corvane-convert";
        }
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, {"--to", "binary1", "--out", _dir.filePath(tag + "/out"), input});
        QVERIFY(process.waitForFinished(60000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        QFile arguments(recorded);
        QVERIFY(arguments.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(arguments.readAll()).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(!lines.isEmpty(), "the tool was not launched");
        if (replacement) {
            // A tool named by CORVANE_PLUTIL must see "-convert" first and never the private
            // option.
            QCOMPARE(lines.first(), "-convert");
            QVERIFY(!lines.contains("--run-working-copies"));
        } else {
            // The tool beside must get "--run-working-copies" first, then the same "-convert" as a
            // replacement.
            QCOMPARE(lines.first(), "--run-working-copies");
            QCOMPARE(lines.at(1), "-convert");
        }
        QVERIFY(plistlibReads(_dir.filePath(tag + "/out/in.plist")).contains("plain"));
    }

    // Interrupted mid-run (here while the tool converts, which never ends),
    // corvane-convert removes its temporary folder and dies of the signal.
    void aSignalMidRunRemovesTheTemporaryFolder_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void aSignalMidRunRemovesTheTemporaryFolder()
    {
        QFETCH(int, signalNumber);
        const QString tag = QTest::currentDataTag();
        const QString started = _dir.filePath(tag + "-tool.pid");
        const QString tool = write(tag + "-tool.sh", "#!/bin/sh\nsleep 60 &\necho $! > \"$STARTED.child\"\n"
                                                     "echo $$ > \"$STARTED.tmp\"\nmv \"$STARTED.tmp\" \"$STARTED\"\nwait\n");
        QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString input = write(tag + "/in.plist", xmlPlist("slow"));

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", _jobs);
        environment.insert("CORVANE_PLUTIL", tool);
        environment.insert("STARTED", started);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(CORVANE_BIN_DIR "/corvane-convert"), {"--out", _dir.filePath(tag + "/out"), input});
        QVERIFY(process.waitForStarted());
        // Signalling before the tool runs would test something else; the pid file shows that the
        // run is in its conversion step.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(started), 30000);
        // While the run is under way, its folder is the one entry in the jobs folder.
        QCOMPARE(leftoverJobDirectories().size(), 1);  // the run is under way

        const auto pidIn = [](const QString &file) {
            QFile pidFile(file);
            return pidFile.open(QIODevice::ReadOnly) ? pid_t(pidFile.readAll().trimmed().toLongLong()) : pid_t(0);
        };
        const pid_t toolPid = pidIn(started);
        const pid_t childPid = pidIn(started + ".child");
        QVERIFY(toolPid > 0 && childPid > 0);
        // Should a check below fail, the stand-in goes all the same.
        const auto killStandIn = qScopeGuard([&] { ::kill(-toolPid, SIGKILL); });

        ::kill(pid_t(process.processId()), signalNumber);
        QVERIFY(process.waitForFinished(30000));
        // CrashExit with the signal number as the exit code means corvane-convert died of the
        // signal, not that it exited with a status.
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(process.exitCode(), signalNumber);
        // The run folder must be gone once the process has died, with no delay allowed.
        QVERIFY2(leftoverJobDirectories().isEmpty(), qPrintable(leftoverJobDirectories().join(", ")));
        // corvane-convert ended the tool and what the tool started.
        QTRY_VERIFY(!isRunning(toolPid));
        QTRY_VERIFY(!isRunning(childPid));
    }

    // A run folder that a killed corvane-convert or Corvane left (its marker
    // unlocked) goes at the next start; a folder without the marker stays.
    void theStartRemovesFoldersOfKilledRuns()
    {
        // A run folder as a killed run leaves it: a marker file that no process holds locked, and
        // a working copy in a subfolder.
        const QString dead = _jobs + "/0D5C1A2B-DEAD";
        QVERIFY(QDir().mkpath(dead + "/5F0C"));
        QFile marker(dead + "/.corvane-run.lock");
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        QFile copy(dead + "/5F0C/Table.json");
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.close();
        const QString unmarked = _jobs + "/someone-elses";
        QVERIFY(QDir().mkpath(unmarked));
        // The unmarked folder must survive the run; the guard removes it afterwards so later tests
        // find the jobs folder empty.
        const auto removeUnmarked = qScopeGuard([&] { QDir(unmarked).removeRecursively(); });

        const Outcome outcome = run({"--out", _dir.filePath("sweep/out"), write("sweep/in.plist", xmlPlist("x"))});
        QCOMPARE(outcome.exitCode, 0);
        QVERIFY(!QFileInfo::exists(dead));
        // Only the unmarked folder is left: the marked one went, and the run cleaned up its own.
        QCOMPARE(leftoverJobDirectories(), QStringList{"someone-elses"});
    }

    // The output cut short (`corvane-convert ... | head -1`, here a pipe whose
    // reader is gone before the start): corvane-convert is not killed by
    // SIGPIPE, converts and moves every file, and leaves nothing in TMPDIR.
    void aClosedOutputPipeNeitherKillsNorLeavesAnything()
    {
        QStringList arguments{"--to", "binary1", "--out", _dir.filePath("cut/out")};
        for (int i = 0; i < 5; ++i)
            arguments << write(QStringLiteral("cut/in%1.plist").arg(i), xmlPlist("cut short"));
        // The read end closes before the child starts, so every write to the child's standard
        // output meets a pipe with no reader.
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        ::close(ends[0]);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", _jobs);
        environment.remove("CORVANE_PLUTIL");
        process.setProcessEnvironment(environment);
        const int output = ends[1];
        // Runs in the child, pointing its standard output at the readerless pipe in place of
        // QProcess's own channel.
        process.setChildProcessModifier([output] { ::dup2(output, STDOUT_FILENO); });
        process.start(QStringLiteral(CORVANE_BIN_DIR "/corvane-convert"), arguments);
        const bool finished = process.waitForFinished(60000);
        ::close(ends[1]);
        QVERIFY(finished);
        // NormalExit with status 0: SIGPIPE did not end the process, and every file still reached
        // the output folder.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QDir(_dir.filePath("cut/out")).entryList(QDir::Files).size(), 5);
        QVERIFY2(leftoverJobDirectories().isEmpty(), qPrintable(leftoverJobDirectories().join(", ")));
    }

    // What the help promises to read: every input format converts, and a
    // failure is told under the user's own path only, never the run's
    // working copy (its temporary folder is gone by the time anyone reads it).
    void everyInputFormatConverts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("expected");
        QTest::newRow("XML") << "a.plist" << xmlPlist("x") << R"({"name": "x"})";
        QTest::newRow("JSON") << "b.json" << QByteArray(R"({"name": "x"})") << R"({"name": "x"})";
        // Numbers are not typed in this syntax, so 1 comes back as the string "1".
        QTest::newRow("OpenStep") << "c.plist" << QByteArray(R"({ name = x; list = (1, "two"); })")
                                  << R"({"list": ["1", "two"], "name": "x"})";
        QTest::newRow("CSV") << "d.csv" << QByteArray("name\nx\n") << R"([{"name": "x"}])";
        // TSV cells come back as strings too, and keys in sorted order.
        QTest::newRow("TSV") << "e.tsv" << QByteArray("name\tn\nx\t1\n") << R"([{"n": "1", "name": "x"}])";
    }
    void everyInputFormatConverts()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        QFETCH(QString, expected);
        // A folder per row, so the rows' inputs and results never meet.
        const QString tag = QStringLiteral("formats-%1").arg(QTest::currentDataTag());
        const QString input = write(tag + "/" + name, contents);
        const Outcome outcome = run({"--to", "json", "--out", _dir.filePath(tag + "/out"), input});
        QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.standardError));
        // The result keeps the input's name up to its last dot, with ".json" in place of the old
        // extension.
        const QString result = _dir.filePath(tag + "/out/" + QFileInfo(name).completeBaseName() + ".json");
        QCOMPARE(plistlibReads(result), expected);
    }

    void aFailureNamesOnlyTheUsersFile_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("converted in place") << "xml1";
        QTest::newRow("a result with another extension") << "json";
    }
    void aFailureNamesOnlyTheUsersFile()
    {
        QFETCH(QString, format);
        const QString tag = QStringLiteral("naming-%1").arg(format);
        // Several files share a launch of the tool, whose messages are then
        // split by file; one alone gets a launch of its own.
        const QString first = write(tag + "/first.plist", "<plist version=\"1.0\"><dict><key>x</key></dict>");
        const QString good = write(tag + "/good.plist", xmlPlist("good"));
        const QString second = write(tag + "/second.plist", "not a property list");
        const Outcome together = run({"--to", format, "--out", _dir.filePath(tag + "/out"), first, good, second});
        const Outcome alone = run({"--to", format, "--out", _dir.filePath(tag + "/alone"), second});
        for (const Outcome &outcome : {together, alone}) {
            QCOMPARE(outcome.exitCode, 1);
            // The jobs folder's path must never appear, in either run.
            QVERIFY2(!outcome.standardError.contains(_jobs), qPrintable(outcome.standardError));
            for (const QString &line : outcome.standardError.split('\n', Qt::SkipEmptyParts)) {
                // Every line belongs to first or second, since good produces none.
                const QString path = line.contains(first) ? first : second;
                QVERIFY2(line.startsWith("corvane-convert: " + path + ": "), qPrintable(line));
                QCOMPARE(line.count(path), 1);  // the reason does not begin with it again
            }
        }
        // Together the two bad files give exactly two lines.
        QCOMPARE(together.standardError.count('\n'), 2);
        // Alone, the message is the reader's reason after the user's path, with nothing else.
        QCOMPARE(alone.standardError,
                 "corvane-convert: " + second + ": unexpected 'a' after the property list (line 1)\n");
    }

    // Progress is for a person at a terminal: a line on standard error,
    // redrawn in place and cleared at the end; never on standard output, never
    // on a standard error that is a file or a pipe (see
    // convertsIntoANewFolder), and not with --quiet.
    void progressIsDrawnOnlyOnATerminal_data()
    {
        QTest::addColumn<bool>("quiet");
        QTest::newRow("on a terminal") << false;
        QTest::newRow("--quiet") << true;
    }
    void progressIsDrawnOnlyOnATerminal()
    {
        QFETCH(bool, quiet);
        const QString tag = QStringLiteral("progress-%1").arg(quiet);
        QStringList arguments{"--to", "json", "--out", _dir.filePath(tag + "/out")};
        if (quiet)
            arguments.prepend("--quiet");
        QStringList inputs;
        // Twelve files, so the progress line has something to count.
        for (int i = 0; i < 12; ++i)
            inputs << write(QStringLiteral("%1/in%2.plist").arg(tag).arg(i), xmlPlist("p"));
        const Outcome outcome = runOnATerminal(arguments + inputs);
        QCOMPARE(outcome.exitCode, 0);
        // Twelve result lines on standard output and no progress text there, even with standard
        // error on a terminal.
        QCOMPARE(outcome.standardOutput.count(" -> "), 12);
        QVERIFY(!outcome.standardOutput.contains("Copying") && !outcome.standardOutput.contains("Converting"));
        if (quiet) {
            // With --quiet nothing at all reaches the terminal.
            QCOMPARE(outcome.standardError, QString());
            return;
        }
        const QString &terminal = outcome.standardError;
        // The count and the bar appear in a drawing, with 100% reached at the end.
        QVERIFY2(terminal.contains("Converting 12 of 12 files ["), qPrintable(terminal));
        QVERIFY2(terminal.contains("] 100%"), qPrintable(terminal));
        // Each drawing starts with a carriage return and no line ends, so the line is redrawn in
        // place.
        QVERIFY(terminal.startsWith('\r'));
        QVERIFY(!terminal.contains('\n'));  // one line, redrawn
        // Cleared: the last drawing is spaces between carriage returns.
        const qsizetype lastReturn = terminal.lastIndexOf('\r', terminal.size() - 2);
        QVERIFY(terminal.endsWith('\r'));
        // After dropping the final return, the last drawing must be only spaces.
        QVERIFY2(terminal.mid(lastReturn + 1).chopped(1).trimmed().isEmpty(), qPrintable(terminal.mid(lastReturn)));
    }

    // Dates and data have no JSON form: the file fails, unless
    // --json-fallback makes them strings.
    void jsonFallbackTurnsDatesAndDataIntoStrings_data()
    {
        QTest::addColumn<bool>("fallback");
        QTest::newRow("without --json-fallback") << false;
        QTest::newRow("with --json-fallback") << true;
    }
    void jsonFallbackTurnsDatesAndDataIntoStrings()
    {
        QFETCH(bool, fallback);
        const QString tag = QStringLiteral("fallback-%1").arg(fallback);
        // A date and a data value, neither of which JSON can hold.
        const QByteArray dated = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                 "\t<key>when</key>\n\t<date>2024-02-29T13:05:09Z</date>\n"
                                 "\t<key>blob</key>\n\t<data>AAEC/w==</data>\n</dict>\n</plist>\n";
        QStringList inputs;
        for (int i = 0; i < 3; ++i)  // in one launch of the tool, as well as alone
            inputs << write(QStringLiteral("%1/dated%2.plist").arg(tag).arg(i), dated);
        const QString output = _dir.filePath(tag + "/out");
        QStringList arguments{"--to", "json", "--out", output};
        if (fallback)
            arguments << "--json-fallback";
        // The same files run first all in one launch of the tool, then the first one alone. The
        // output folder is emptied before each pass so results cannot carry over.
        for (const QStringList &files : {inputs, inputs.mid(0, 1)}) {
            QDir(output).removeRecursively();
            const Outcome outcome = run(arguments + files);
            if (!fallback) {
                QCOMPARE(outcome.exitCode, 1);
                // One failure message per file, with nothing written to the output folder.
                QCOMPARE(outcome.standardError.count("invalid object in plist for destination format"), files.size());
                QVERIFY(QDir(output).isEmpty());
                continue;
            }
            QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.standardError));
            for (int i = 0; i < files.size(); ++i) {
                // With the fallback, the date comes out as its ISO 8601 text and the data as the
                // same base64 text it had in the XML.
                QCOMPARE(plistlibReads(QStringLiteral("%1/dated%2.json").arg(output).arg(i)),
                         QString(R"({"blob": "AAEC/w==", "when": "2024-02-29T13:05:09Z"})"));
            }
        }
    }

    // A first row that names a column twice ("a,a" over "1,2"): the records
    // keep the later column's value, as ever, and a warning on standard
    // error names the file and the column, so the loss is never silent.
    void aRepeatedCSVHeaderIsWarnedAbout_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("repeated");
        QTest::addColumn<QString>("contents");
        const QByteArray twice = "a,a,b\n1,2,3\n";
        QTest::newRow("JSON") << "json" << QStringList{} << twice << R"(the column "a")" << R"([{"a": "2", "b": "3"}])";
        QTest::newRow("XML") << "xml1" << QStringList{} << twice << R"(the column "a")" << R"([{"a": "2", "b": "3"}])";
        QTest::newRow("binary") << "binary1" << QStringList{} << twice << R"(the column "a")"
                                << R"([{"a": "2", "b": "3"}])";
        // k is in columns 0, 2 and 4, so its last value is "5"; j is in columns 1 and 3, so its
        // last value is "4". The warning names both, k first.
        QTest::newRow("two names") << "json" << QStringList{} << QByteArray("k,j,k,j,k\n1,2,3,4,5\n")
                                   << R"(the columns "k", "j")" << R"([{"j": "4", "k": "5"}])";
        // Rows kept as arrays have no keys to lose, so there is no warning.
        QTest::newRow("rows, not records") << "json" << QStringList{"--csv-rows"} << twice << ""
                                           << R"([["a", "a", "b"], ["1", "2", "3"]])";
        // With only a header there are no records, and the header itself comes back as the single
        // row.
        QTest::newRow("only the header") << "json" << QStringList{} << QByteArray("a,a\n") << ""
                                         << R"([["a", "a"]])";
        for (const char *format : {"json", "binary1"}) {
            // A row with more cells than the header has names stays an array. When no row becomes
            // a record, nothing is lost and nothing is warned about.
            QTest::addRow("no row is a record (%s)", format)
                << QString(format) << QStringList{} << QByteArray("a,a\n1,2,3\n") << "" << R"([["1", "2", "3"]])";
            // "4,5" matches the two names and becomes a record with "a" holding 5; the warning
            // follows.
            QTest::addRow("records after long rows (%s)", format)
                << QString(format) << QStringList{} << QByteArray("a,a\n1,2,3\n4,5\n") << R"(the column "a")"
                << R"([["1", "2", "3"], {"a": "5"}])";
        }
        QTest::newRow("distinct names") << "json" << QStringList{} << QByteArray("a,b\n1,2\n") << ""
                                        << R"([{"a": "1", "b": "2"}])";
    }
    void aRepeatedCSVHeaderIsWarnedAbout()
    {
        QFETCH(QString, format);
        QFETCH(QStringList, options);
        QFETCH(QByteArray, csv);
        QFETCH(QString, repeated);
        QFETCH(QString, contents);
        // Spaces become dashes so the data tag can be used as a folder name.
        const QString tag = QStringLiteral("header-%1").arg(QTest::currentDataTag()).replace(' ', '-');
        const QString input = write(tag + "/table.csv", csv);
        const QString output = _dir.filePath(tag + "/out");
        const Outcome outcome = run(QStringList{"--to", format} + options + QStringList{"--out", output, input});
        QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.standardError));
        QCOMPARE(outcome.standardError,
                 repeated.isEmpty() ? QString()
                                    : "corvane-convert: warning: " + input + ": the first row names " + repeated
                                        + " more than once; each record holds only the value of the last column so "
                                          "named\n");
        // The one result in the output folder is read back, whatever its extension.
        QCOMPARE(plistlibReads(QDir(output).filePath(QDir(output).entryList(QDir::Files).value(0))), contents);
    }

    // Another user's folder as --out would give that user the results.
    void anotherUsersOutputFolderIsRefused()
    {
        if (::geteuid() != 0)
            QSKIP("only root can give a folder to another user");
        const QString folder = _dir.filePath("foreign/out");
        QVERIFY(QDir().mkpath(folder));
        // Gives the folder to another user id, which the run must refuse.
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        const QString input = write("foreign/in.plist", xmlPlist("x"));
        // Named directly, and through a link of the user's own.
        const QString link = _dir.filePath("foreign/link");
        QVERIFY(QFile::link(folder, link));
        // The refusal must name the path as the user gave it, including the link, and write
        // nothing into the folder.
        for (const QString &out : {folder, link}) {
            const Outcome outcome = run({"--out", out, input});
            QCOMPARE(outcome.exitCode, 1);
            QCOMPARE(outcome.standardError, "corvane-convert: " + out
                                                + ": the output folder belongs to another user; use a folder of your "
                                                  "own\n");
            QVERIFY(QDir(folder).isEmpty());
        }
        QVERIFY(leftoverJobDirectories().isEmpty());
        // The user's own folder is taken.
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), 0, 0), 0);
        QCOMPARE(run({"--out", folder, input}).exitCode, 0);
    }

    // Many files on one machine, as the manual shows it: find | xargs -P,
    // a batch of files to each corvane-convert, each batch into a folder of
    // its own so that names never meet across batches (and GNU parallel,
    // where it is installed, with the job number as the folder). Every input
    // gives exactly one result, with its own contents.
    void scaleOutRecipesGiveOneResultPerFile_data()
    {
        QTest::addColumn<QString>("command");
        // find hands the files to xargs in batches of 5, two at once. Each batch gets a fresh
        // folder that mktemp creates under OUT.
        QTest::newRow("xargs -P") << QStringLiteral(
            "find \"$IN\" -type f -print0 | xargs -0 -P 2 -n 5 "
            "sh -c 'exec \"$CONVERT\" --to json --out \"$(mktemp -d -p \"$OUT\")\" \"$@\"' sh");
        // Each job's folder is named by its job number, {#}.
        QTest::newRow("GNU parallel") << QStringLiteral(
            "find \"$IN\" -type f -print0 | parallel -0 -j 2 -n 5 \"$CONVERT\" --to json --out \"$OUT\"/{#} {}");
    }
    void scaleOutRecipesGiveOneResultPerFile()
    {
        QFETCH(QString, command);
        if (command.contains("parallel") && QStandardPaths::findExecutable("parallel").isEmpty())
            QSKIP("GNU parallel is not installed (scripts/setup.sh installs it)");
        // The first word of the data tag, "xargs" or "GNU", names this row's folder.
        const QString tag = QStringLiteral("scale-%1").arg(QString(QTest::currentDataTag()).split(' ').first());
        QStringList names;
        // 23 files in two folders, with names that meet ("Info" in both), so
        // batches would collide in one shared output folder.
        for (int i = 0; i < 23; ++i) {
            // i % 2 picks the folder and i % 9 repeats the names, e.g. i = 9 gives one/Info0. A
            // name already used in that folder gets File<i> instead, so i = 18, a second
            // two/Info0, becomes two/File18.
            const QString name = QStringLiteral("%1/Info%2.plist").arg(i % 2 ? "one" : "two").arg(i % 9);
            if (names.contains(name)) {
                names << QStringLiteral("%1/File%2.plist").arg(i % 2 ? "one" : "two").arg(i);
            } else {
                names << name;
            }
            // Each input's value is its own index, so every result can be traced back to one
            // input.
            write(tag + "/in/" + names.last(), xmlPlist(QByteArray::number(i)));
        }
        const QString out = _dir.filePath(tag + "/out");
        QVERIFY(QDir().mkpath(out));
        QProcess shell;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", _jobs);
        environment.remove("CORVANE_PLUTIL");
        environment.insert("IN", _dir.filePath(tag + "/in"));
        environment.insert("OUT", out);
        environment.insert("CONVERT", CORVANE_BIN_DIR "/corvane-convert");
        shell.setProcessEnvironment(environment);
        shell.start("sh", {"-c", command});
        QVERIFY(shell.waitForFinished(120000));
        QVERIFY2(shell.exitCode() == 0, shell.readAllStandardError().constData());
        const QStringList reported = QString::fromUtf8(shell.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // The batches together must report one line for each of the 23 inputs.
        QCOMPARE(reported.size(), 23);

        // One result per input, in batch folders of at most 5, holding that input's value.
        QMultiHash<int, QString> resultsOfValue;
        const QStringList batches = QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Batches of 5 over 23 files give 5, 5, 5, 5 and 3: five folders.
        QCOMPARE(batches.size(), 5);  // 23 files, 5 at a time
        for (const QString &batch : batches) {
            const QStringList results = QDir(out + "/" + batch).entryList(QDir::Files);
            QVERIFY(!results.isEmpty() && results.size() <= 5);
            for (const QString &result : results) {
                QFile file(out + "/" + batch + "/" + result);
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
                // Results are keyed by the value they hold, so a missing or duplicated input shows
                // up in the counts below.
                resultsOfValue.insert(object.value("name").toString().toInt(), result);
            }
        }
        // 23 results in all and each value exactly once: no input lost, doubled or mixed with
        // another.
        QCOMPARE(resultsOfValue.size(), 23);
        for (int i = 0; i < 23; ++i)
            QCOMPARE(resultsOfValue.count(i), 1);
        QVERIFY(leftoverJobDirectories().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestConvertCommand)
#include "tst_convert_command.moc"

// corvane-convert as a user runs it: usage errors, names made unique as the
// list makes them, status lines, one line per failure, moves that never
// overwrite, clean-up and exit status. The real corvane-plutil converts.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
};

}  // namespace

class TestConvertCommand : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _jobs;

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

    static QByteArray xmlPlist(const QByteArray &string)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n\t<key>name</key>\n\t<string>"
            + string + "</string>\n</dict>\n</plist>\n";
    }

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
        python.start("python3", {"-c",
                                 "import json,plistlib,sys\n"
                                 "data=open(sys.argv[1],'rb').read()\n"
                                 "print(json.dumps(json.loads(data) if data[:1] in b'[{' else plistlib.loads(data),"
                                 "sort_keys=True))",
                                 path});
        python.waitForFinished(30000);
        return QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError()).trimmed();
    }

    QStringList leftoverJobDirectories() const
    {
        return QDir(_jobs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // Alive, and not a zombie waiting for its reaper.
    static bool isRunning(pid_t pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = stat.readAll();
        const qsizetype afterName = text.lastIndexOf(')');
        return afterName >= 0 && text.size() > afterName + 2 && text.at(afterName + 2) != 'Z';
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFileInfo(CORVANE_BIN_DIR "/corvane-plutil").isExecutable());
        _jobs = _dir.filePath("jobs");
        QVERIFY(QDir().mkpath(_jobs));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("complaint");
        QTest::newRow("no --out") << QStringList{"a.plist"} << "--out DIR is required";
        QTest::newRow("no files") << QStringList{"--out", "x"} << "no files";
        QTest::newRow("bad format") << QStringList{"--to", "xml", "--out", "x", "a"} << "--to takes xml1, binary1 or json";
        QTest::newRow("bad extension") << QStringList{"--xml-extension", "txt", "--out", "x", "a"} << "--xml-extension";
        QTest::newRow("unknown option") << QStringList{"--frobnicate", "--out", "x", "a"} << "frobnicate";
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
        const QString tag = QTest::currentDataTag();
        const QString first = write(tag + "/one/Info.plist", xmlPlist("first"));
        const QString second = write(tag + "/two/Info.plist", xmlPlist("second ünïcode"));
        const QString output = _dir.filePath(tag + "/out/new");  // missing, parents too

        const Outcome outcome = run(QStringList{"--to", format} + extraArguments + QStringList{"--out", output, first, second});
        QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.standardError));
        QVERIFY(outcome.standardOutput.startsWith("Copying Source Plist Files...\nConverting Plist Files...\n"));

        // The second Info gets a unique suffix, as in the list.
        const QStringList results = QDir(output).entryList(QDir::Files, QDir::Name);
        QCOMPARE(results.size(), 2);
        QVERIFY(results.contains("Info." + extension));
        const QString suffixed = results.at(results.indexOf("Info." + extension) == 0 ? 1 : 0);
        QVERIFY2(suffixed.startsWith("Info") && suffixed.endsWith("." + extension) && suffixed.size() > 20,
                 qPrintable(suffixed));
        QCOMPARE(plistlibReads(output + "/Info." + extension), QString(R"({"name": "first"})"));
        QCOMPARE(plistlibReads(output + "/" + suffixed), QString(R"({"name": "second \u00fcn\u00efcode"})"));
        if (format == "binary1") {
            QFile binary(output + "/Info.plist");
            QVERIFY(binary.open(QIODevice::ReadOnly));
            QCOMPARE(binary.read(8), QByteArray("bplist00"));
        }
        QVERIFY(leftoverJobDirectories().isEmpty());
        // Sources are untouched.
        QFile source(first);
        QVERIFY(source.open(QIODevice::ReadOnly));
        QCOMPARE(source.readAll(), xmlPlist("first"));
    }

    void failuresAreReportedAndNothingIsOverwritten()
    {
        const QString good = write("mixed/good.plist", xmlPlist("good"));
        const QString broken = write("mixed/broken.plist", "<plist version=\"1.0\"><dict><key>x</key></dict>");
        const QString taken = write("mixed/taken.plist", xmlPlist("new"));
        const QString missing = _dir.filePath("mixed/missing.plist");
        const QString output = _dir.filePath("mixed/out");
        write("mixed/out/taken.json", "keep me");

        const Outcome outcome =
            run({"--to", "json", "--out", output, good, broken, taken, missing, good /* given twice: once */});
        QCOMPARE(outcome.exitCode, 1);
        const QStringList errorLines = outcome.standardError.split('\n', Qt::SkipEmptyParts);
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
        const QString name = QStringLiteral("shared-%1").arg(backupExists);
        const QString folder = _dir.filePath(name);
        const QByteArray broken = "<plist version=\"1.0\"><dict><key>x</key></dict>";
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
        const Outcome outcome = run({"--out", _dir.filePath("none/out"), _dir.filePath("none/a.plist")});
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.standardOutput, QString("Copying Source Plist Files...\n"));
        QCOMPARE(outcome.standardError.count('\n'), 1);
        QVERIFY(leftoverJobDirectories().isEmpty());
    }

    // JSON holding what no property list can: listed as JSON, then each file
    // fails with the reader's reason.
    void jsonWithoutAPropertyListValueFailsWithTheReason()
    {
        const QString null = write("json/null.json", R"({"a": [1, null]})");
        const QString big = write("json/big.json", "[18446744073709551616]");
        const QString huge = write("json/huge.json", R"({"x": -1e400})");
        const Outcome outcome = run({"--out", _dir.filePath("json/out"), null, big, huge});
        QCOMPARE(outcome.exitCode, 1);
        const QStringList errorLines = outcome.standardError.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(errorLines.size(), 3);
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
        QCOMPARE(outcome.standardError,
                 "corvane-convert: warning: " + csv + ": the text could only be decoded with loss; some characters "
                                                      "may be wrong\n");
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
        QCOMPARE(::mkfifo(QFile::encodeName(pipePlist).constData(), 0600), 0);
        QCOMPARE(::mkfifo(QFile::encodeName(pipeCSV).constData(), 0600), 0);
        QVERIFY(QFile::link("/dev/zero", zeros));
        const QString good = write("special/good.plist", xmlPlist("good"));
        const QString output = _dir.filePath("special/out");

        const Outcome outcome = run({"--out", output, pipePlist, pipeCSV, zeros, good});
        QCOMPARE(outcome.exitCode, 1);
        const QStringList errorLines = outcome.standardError.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(errorLines.size(), 3);
        for (const QString &path : {pipePlist, pipeCSV, zeros}) {
            const QString line = errorLines.filter("corvane-convert: " + path + ": ").value(0);
            QVERIFY2(line.contains("it is not a regular file"), qPrintable(outcome.standardError));
        }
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
            QCOMPARE(lines.first(), "-convert");
            QVERIFY(!lines.contains("--run-working-copies"));
        } else {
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
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(started), 30000);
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
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(process.exitCode(), signalNumber);
        QVERIFY2(leftoverJobDirectories().isEmpty(), qPrintable(leftoverJobDirectories().join(", ")));
        // corvane-convert ended the tool and what the tool started.
        QTRY_VERIFY(!isRunning(toolPid));
        QTRY_VERIFY(!isRunning(childPid));
    }

    // A signal set aside when corvane-convert starts (SIGHUP under nohup,
    // SIGINT in a script's background job) stays set aside: sent while the
    // tool converts, it neither stops the run nor removes anything, and every
    // result reaches the output folder.
    void aSignalIgnoredAtStartStaysIgnored_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void aSignalIgnoredAtStartStaysIgnored()
    {
        QFETCH(int, signalNumber);
        const QString tag = QStringLiteral("ignored-") + QTest::currentDataTag();
        const QString started = _dir.filePath(tag + "-started");
        const QString go = _dir.filePath(tag + "-go");
        // Converts with the real tool once the test lets it go.
        const QString tool = write(tag + "-tool.sh", "#!/bin/sh\n: > \"$STARTED\"\n"
                                                     "while [ ! -e \"$GO\" ]; do sleep 0.05; done\n"
                                                     "exec \"$REAL_TOOL\" \"$@\"\n");
        QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QStringList arguments{"--to", "json", "--out", _dir.filePath(tag + "/out")};
        for (int i = 0; i < 3; ++i)
            arguments << write(QStringLiteral("%1/in%2.plist").arg(tag).arg(i), xmlPlist("kept"));

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", _jobs);
        environment.insert("CORVANE_PLUTIL", tool);
        environment.insert("REAL_TOOL", CORVANE_BIN_DIR "/corvane-plutil");
        environment.insert("STARTED", started);
        environment.insert("GO", go);
        process.setProcessEnvironment(environment);
        process.setChildProcessModifier([signalNumber] { ::signal(signalNumber, SIG_IGN); });
        process.start(QStringLiteral(CORVANE_BIN_DIR "/corvane-convert"), arguments);
        QVERIFY(process.waitForStarted());
        const auto letGo = qScopeGuard([&] { write(tag + "-go", {}); });
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(started), 30000);

        ::kill(pid_t(process.processId()), signalNumber);
        // Time for a handler, were there one, to stop the run.
        QTest::qWait(300);
        QCOMPARE(process.state(), QProcess::Running);
        write(tag + "-go", {});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        const QStringList results = QDir(_dir.filePath(tag + "/out")).entryList(QDir::Files, QDir::Name);
        QCOMPARE(results, (QStringList{"in0.json", "in1.json", "in2.json"}));
        for (const QString &result : results)
            QCOMPARE(plistlibReads(_dir.filePath(tag + "/out/" + result)), QString(R"({"name": "kept"})"));
        QVERIFY2(leftoverJobDirectories().isEmpty(), qPrintable(leftoverJobDirectories().join(", ")));
    }

    // A run folder that a killed corvane-convert or Corvane left (its marker
    // unlocked) goes at the next start; a folder without the marker stays.
    void theStartRemovesFoldersOfKilledRuns()
    {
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
        const auto removeUnmarked = qScopeGuard([&] { QDir(unmarked).removeRecursively(); });

        const Outcome outcome = run({"--out", _dir.filePath("sweep/out"), write("sweep/in.plist", xmlPlist("x"))});
        QCOMPARE(outcome.exitCode, 0);
        QVERIFY(!QFileInfo::exists(dead));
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
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        ::close(ends[0]);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", _jobs);
        environment.remove("CORVANE_PLUTIL");
        process.setProcessEnvironment(environment);
        const int output = ends[1];
        process.setChildProcessModifier([output] { ::dup2(output, STDOUT_FILENO); });
        process.start(QStringLiteral(CORVANE_BIN_DIR "/corvane-convert"), arguments);
        const bool finished = process.waitForFinished(60000);
        ::close(ends[1]);
        QVERIFY(finished);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QDir(_dir.filePath("cut/out")).entryList(QDir::Files).size(), 5);
        QVERIFY2(leftoverJobDirectories().isEmpty(), qPrintable(leftoverJobDirectories().join(", ")));
    }
};

QTEST_GUILESS_MAIN(TestConvertCommand)
#include "tst_convert_command.moc"

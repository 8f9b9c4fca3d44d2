// The run's mechanics with a stand-in tool that logs its command lines: the
// status sequence and completion order, threads, working names, results and
// their order, copy failures, tool failures and unsafe export names. The
// real tool's conversions are checked in tst_end_to_end.
#include "csv/CSVRows.h"
#include "engine/ConversionRun.h"
#include "engine/PlistConversionInfoObject.h"
#include "engine/PlistFileConverter.h"
#include "engine/PropertyListTool.h"
#include "engine/RunStop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>

using namespace corvane;

namespace {

// Converts each file given after "--" as the real tool does, in
// order: a file that contains FAIL gets a message on standard error (and exit
// status 3 at the end); one that contains CRASH kills the tool; with "-e" the
// result is written beside the input. Each launch logs its command line in
// one write, as launches run side by side.
const char kFakeTool[] = R"SH(#!/bin/sh
line=$(printf '%s|' "$@"); printf '%s\n' "$line" >> "$FAKE_TOOL_LOG"
shift 2
extension=
while [ "$1" != "--" ]; do
  [ $# -gt 0 ] || { echo "no -- before the files" >&2; exit 64; }
  if [ "$1" = "-e" ]; then extension=$2; shift; fi
  shift
done
shift
status=0
for file in "$@"; do
  if grep -q CRASH "$file"; then kill -SEGV $$; fi
  if grep -q FAIL "$file"; then echo "$file: not a property list (line 1)" >&2; status=3; continue; fi
  if [ -n "$extension" ]; then cp "$file" "${file%.*}.$extension"; fi
done
echo "some output nobody reads"
exit $status
)SH";

// A replacement tool that stops at its first bad file: it converts files in
// place (to the text "converted", through a rename, as a careful tool does)
// until one contains FAIL, names that one on standard error and exits 1,
// leaving every later file as it was. Each launch logs its command line.
const char kStoppingTool[] = R"SH(#!/bin/sh
line=$(printf '%s|' "$@"); printf '%s\n' "$line" >> "$FAKE_TOOL_LOG"
shift 2
while [ "$1" != "--" ]; do
  [ $# -gt 0 ] || { echo "no -- before the files" >&2; exit 64; }
  shift
done
shift
for file in "$@"; do
  if grep -q FAIL "$file"; then echo "$file: stopped here" >&2; exit 1; fi
  printf converted > "$file.new" && mv "$file.new" "$file"
done
exit 0
)SH";

struct Status {
    QString text;
    double value;
    bool operator==(const Status &) const = default;
};

struct Recorder {
    QList<Status> statuses;
    bool completed = false;
    bool completedAfterLastStatus = false;
    bool everythingOnGuiThread = true;
    int completions = 0;
    std::optional<QList<PlistFileConversionSuccess>> successes;
    QList<PlistFileConversionFailure> failures;

    void start(PlistFileConverter &job)
    {
        job.startWithStatusBlock(
            [this](const QString &text, double value) {
                everythingOnGuiThread = everythingOnGuiThread && QThread::currentThread() == qApp->thread();
                if (completed)
                    completedAfterLastStatus = false;
                statuses << Status{text, value};
            },
            [this](const std::optional<QList<PlistFileConversionSuccess>> &s,
                   const QList<PlistFileConversionFailure> &f) {
                everythingOnGuiThread = everythingOnGuiThread && QThread::currentThread() == qApp->thread();
                ++completions;
                completed = true;
                completedAfterLastStatus = true;
                successes = s;
                failures = f;
            });
    }
};

const QString copying = ConversionRun::kCopyingStatusText;
const QString converting = ConversionRun::kConvertingStatusText;

}  // namespace

class TestConversionRun : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _log;
    QString _jobs;
    std::vector<std::unique_ptr<PlistConversionInfoObject>> _items;

    QUrl write(const QString &name, const QByteArray &bytes = "<plist version=\"1.0\"><true/></plist>")
    {
        const QString path = _dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(bytes);
        return QUrl::fromLocalFile(path);
    }

    PlistConversionInfoObject *item(const QUrl &url, PlistFormatType format, const QString &exportName)
    {
        _items.push_back(std::make_unique<PlistConversionInfoObject>(url, format, exportName));
        return _items.back().get();
    }

    // Sorted: launches run side by side, in no set order.
    QStringList toolCommandLines() const
    {
        QFile file(_log);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        lines.sort();
        return lines;
    }

    QString writeTool(const QString &name, const char *script)
    {
        const QString tool = _dir.filePath(name);
        QFile file(tool);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(tool));
        file.write(script);
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return tool;
    }

    // Starts a run straight from its input (one thread, so launches are
    // shared predictably) and waits for its completion.
    Recorder runDirectly(ConversionRunInput input)
    {
        Recorder recorder;
        ConversionRun::start(
            std::move(input), [&recorder](const QString &text, double value) { recorder.statuses << Status{text, value}; },
            [&recorder](const std::optional<QList<PlistFileConversionSuccess>> &s,
                        const QList<PlistFileConversionFailure> &f) {
                ++recorder.completions;
                recorder.completed = true;
                recorder.successes = s;
                recorder.failures = f;
            });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(recorder.completed, 60000); }();
        return recorder;
    }

    static QStringList names(const QList<QUrl> &urls)
    {
        QStringList result;
        for (const QUrl &url : urls)
            result << QFileInfo(url.toLocalFile()).fileName();
        return result;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        const QString tool = _dir.filePath("fake-plutil");
        QFile file(tool);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kFakeTool);
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        PropertyListTool::setToolPathOverride(tool);
        _log = _dir.filePath("tool.log");
        qputenv("FAKE_TOOL_LOG", QFile::encodeName(_log));
        // Jobs make their directories here, so the tests can see every one.
        _jobs = _dir.filePath("jobs");
        QVERIFY(QDir().mkpath(_jobs));
        qputenv("TMPDIR", QFile::encodeName(_jobs));
    }

    void init()
    {
        QFile::remove(_log);
        _items.clear();
    }

    void threeItemsInOrder()
    {
        QList<PlistConversionInfoObject *> items{
            item(write("src/one.plist"), PlistFormatTypeXML, "Data"),
            item(write("src/two.plist"), PlistFormatTypeBinary, "Two"),
            item(write("src/three file.plist"), PlistFormatTypeJSON, "Three file.xml"),
        };
        PlistFileConverter job(items, "plist");
        Recorder recorder;
        recorder.start(job);
        // The first status comes at once, everything else later on the GUI thread.
        QCOMPARE(recorder.statuses, (QList<Status>{{copying, 0.0}}));
        QVERIFY(!recorder.completed);
        QTRY_VERIFY(recorder.completed);

        QCOMPARE(recorder.statuses,
                 (QList<Status>{{copying, 0.0}, {copying, 1.0}, {copying, 2.0}, {copying, 3.0},
                                {converting, 3.0}, {converting, 4.0}, {converting, 5.0}, {converting, 6.0}}));
        QVERIFY(recorder.completedAfterLastStatus);
        QVERIFY(recorder.everythingOnGuiThread);
        QVERIFY(recorder.successes.has_value());
        QCOMPARE(recorder.failures.size(), 0);
        QCOMPARE(recorder.successes->size(), 3);

        const QString temp = job.temporaryDestinationDirectory().toLocalFile();
        QList<QUrl> converted, sources;
        for (const PlistFileConversionSuccess &success : *recorder.successes) {
            converted << success.urlThatSucceeded();
            sources << success.sourceURLMappedToSucceededURL();
            QVERIFY(!success.usedLossyConversion());
            QCOMPARE(QFileInfo(success.urlThatSucceeded().toLocalFile()).absolutePath(), temp);
            QVERIFY(QFileInfo::exists(success.urlThatSucceeded().toLocalFile()));
        }
        QCOMPARE(names(converted), (QStringList{"Data.plist", "Two.plist", "Three file.json"}));
        QCOMPARE(sources, job.originalURLsArray());

        QCOMPARE(toolCommandLines(),
                 (QStringList{"-convert|binary1|--|" + temp + "/Two.plist|",
                              "-convert|json|-e|json|--|" + temp + "/Three file.plist|",
                              "-convert|xml1|--|" + temp + "/Data.plist|"}));
        job.cleanUp();
        QVERIFY(!QFileInfo::exists(temp));
    }

    void manyItemsKeepTheirOrder()
    {
        // A hundred items in three formats with every kind of failure spread
        // among them: sources that cannot be copied, files the tool refuses,
        // one that crashes the tool in the middle of a launch, and CSV files,
        // which skip the tool. However the work is divided, each item gets its
        // own one result, and results and status updates come in item order.
        const PlistFormatType formats[] = {PlistFormatTypeXML, PlistFormatTypeBinary, PlistFormatTypeJSON};
        QList<PlistConversionInfoObject *> items;
        QStringList successes, copyFailures, toolFailures, crashes;
        for (int i = 0; i < 100; ++i) {
            const QString name = QString("item%1").arg(i, 3, 10, QChar('0'));
            const PlistFormatType format = formats[i % 3];
            if (i % 17 == 5) {
                items << item(QUrl::fromLocalFile(_dir.filePath("many/" + name + "-missing.plist")), format, name);
                copyFailures << name + "-missing.plist";
            } else if (i % 23 == 11) {
                items << item(write("many/" + name + ".csv", "a,b\n1,2\n"), PlistFormatTypeJSON, name);
                successes << name + ".json";
            } else if (i % 7 == 3 || i == 40) {
                items << item(write("many/" + name + ".plist", i == 40 ? "CRASH" : "FAIL"), format, name);
                (i == 40 ? crashes : toolFailures) << name + ".plist";
            } else {
                items << item(write("many/" + name + ".plist"), format, name);
                successes << name + (format == PlistFormatTypeJSON ? ".json" : ".plist");
            }
        }
        PlistFileConverter job(items, "plist");
        Recorder recorder;
        recorder.start(job);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.completed, 60000);
        const QString temp = job.temporaryDestinationDirectory().toLocalFile();

        const int copied = 100 - int(copyFailures.size());
        QList<Status> expectedStatuses{{copying, 0.0}};
        for (int i = 1; i <= copied; ++i)
            expectedStatuses << Status{copying, double(i)};
        for (int i = copied; i <= 2 * copied; ++i)
            expectedStatuses << Status{converting, double(i)};
        QCOMPARE(recorder.statuses, expectedStatuses);
        QVERIFY(recorder.completedAfterLastStatus);
        QCOMPARE(recorder.completions, 1);

        QStringList succeeded;
        for (const PlistFileConversionSuccess &success : *recorder.successes) {
            succeeded << QFileInfo(success.urlThatSucceeded().toLocalFile()).fileName();
            QVERIFY(QFileInfo::exists(success.urlThatSucceeded().toLocalFile()));
            QCOMPARE(QFileInfo(success.sourceURLMappedToSucceededURL().toLocalFile()).completeBaseName(),
                     QFileInfo(succeeded.last()).completeBaseName());
        }
        QCOMPARE(succeeded, successes);

        QStringList failed;
        for (const PlistFileConversionFailure &failure : recorder.failures)
            failed << QFileInfo(failure.urlThatFailed().toLocalFile()).fileName();
        QStringList mixed = toolFailures + crashes;
        std::sort(mixed.begin(), mixed.end());
        QCOMPARE(failed, copyFailures + mixed);
        for (const PlistFileConversionFailure &failure : recorder.failures.mid(copyFailures.size())) {
            const QString workingCopy = failure.urlThatFailed().toLocalFile();
            const QString message = failure.failureError().localizedDescription();
            QCOMPARE(QFileInfo(workingCopy).absolutePath(), temp);
            if (crashes.contains(QFileInfo(workingCopy).fileName()))
                QVERIFY2(message.contains("crashed") && message.contains(workingCopy), qPrintable(message));
            else
                QCOMPARE(message, workingCopy + ": not a property list (line 1)");
        }
        if (QThread::idealThreadCount() <= 8) {
            // Here the copies are too many for a launch each, so the crash
            // above happened in a launch shared with others.
            const QStringList launches = toolCommandLines();
            QVERIFY(std::any_of(launches.cbegin(), launches.cend(),
                                [&](const QString &line) { return line.contains(crashes.first()) && line.count(temp) > 1; }));
        }
        job.cleanUp();
    }

    // A launch that ends non-zero vouches for none of its files: those its
    // message names have failed, every other one converts again alone. With
    // a tool that stops at its first bad file, the files after it (never
    // touched) and before it (converted, but unproven) all get launches of
    // their own; none counts as converted with its bytes unconverted. The
    // replacement tool comes from CORVANE_PLUTIL and gets the usual command
    // line; it is resolved when the run starts, so a change after that is
    // not seen by the run's workers.
    // CORVANE_PLUTIL names the tool only as an absolute path: a relative
    // one would run whatever the current folder holds under that name. It
    // is ignored, with one warning however often the path is asked for.
    void aRelativeToolPathIsIgnored()
    {
        PropertyListTool::setToolPathOverride(QString());
        const auto restore = qScopeGuard([this] {
            qunsetenv(PropertyListTool::kPathEnvironmentVariable);
            PropertyListTool::setToolPathOverride(_dir.filePath("fake-plutil"));
            QDir::setCurrent(QDir::tempPath());
        });
        QVERIFY(QDir::setCurrent(_dir.path()));  // where fake-plutil lies
        qunsetenv(PropertyListTool::kPathEnvironmentVariable);
        const QString builtIn = PropertyListTool::toolPath();
        QVERIFY(QDir::isAbsolutePath(builtIn));

        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context,
                                                                    const QString &message) {
            if (QByteArrayView(context.category) == "corvane.plutil")
                warnings << message;
        });
        const auto handler = qScopeGuard([previous] { qInstallMessageHandler(previous); });
        for (const char *relative : {"fake-plutil", "./fake-plutil", "../" , "sub/fake-plutil"}) {
            qputenv(PropertyListTool::kPathEnvironmentVariable, relative);
            QCOMPARE(PropertyListTool::toolPath(), builtIn);
        }
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains("fake-plutil") && warnings.first().contains("absolute"),
                 qPrintable(warnings.first()));

        const QString absolute = _dir.filePath("fake-plutil");
        qputenv(PropertyListTool::kPathEnvironmentVariable, QFile::encodeName(absolute));
        QCOMPARE(PropertyListTool::toolPath(), absolute);
        QCOMPARE(warnings.size(), 1);
    }

    // A launcher's activation token belongs to the window it was for: a tool
    // never gets it, even while it is in the process's environment, and gets
    // the rest of that environment as it was when the run started.
    void toolsNeverGetTheActivationToken()
    {
        const QString tool = writeTool("env-tool", "#!/bin/sh\nenv > \"$ENV_TOOL_OUT\"\n");
        const QString out = _dir.filePath("tool-environment.txt");
        PropertyListTool::setToolPathOverride(tool);
        const auto restore = qScopeGuard([this] {
            qunsetenv("XDG_ACTIVATION_TOKEN");
            qunsetenv("DESKTOP_STARTUP_ID");
            qunsetenv("ENV_TOOL_OUT");
            PropertyListTool::setToolPathOverride(_dir.filePath("fake-plutil"));
        });
        qputenv("ENV_TOOL_OUT", QFile::encodeName(out));
        qputenv("XDG_ACTIVATION_TOKEN", "wayland-token-for-a-window");
        qputenv("DESKTOP_STARTUP_ID", "x11-id_TIME7");

        PlistFileConverter job(QList<PlistConversionInfoObject *>{item(write("env.plist"), PlistFormatTypeBinary, "env")},
                               "plist");
        Recorder recorder;
        recorder.start(job);
        // Changed after the start: the run's tools keep what it started with.
        qputenv("ENV_TOOL_OUT", "/nonexistent/elsewhere");
        QTRY_VERIFY(recorder.completed);
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray environment = file.readAll();
        QVERIFY2(environment.contains("ENV_TOOL_OUT=" + QFile::encodeName(out) + "\n"), environment.constData());
        QVERIFY2(environment.contains("PATH="), environment.constData());
        QVERIFY2(!environment.contains("XDG_ACTIVATION_TOKEN"), environment.constData());
        QVERIFY2(!environment.contains("DESKTOP_STARTUP_ID"), environment.constData());
        job.cleanUp();
    }

    void onlyEvidenceCountsAFileConverted()
    {
        const QString stopping = writeTool("stopping-tool", kStoppingTool);
        PropertyListTool::setToolPathOverride(QString());
        qputenv(PropertyListTool::kPathEnvironmentVariable, QFile::encodeName(stopping));
        const auto restore = qScopeGuard([this] {
            qunsetenv(PropertyListTool::kPathEnvironmentVariable);
            PropertyListTool::setToolPathOverride(_dir.filePath("fake-plutil"));
        });

        // One thread and 16 files: launches of 4 files each. Files 1, 3 and 6
        // are bad: launches [0 1 2 3] and [4 5 6 7] stop early; [8..11] and
        // [12..15] end with status 0.
        const QSet<int> bad{1, 3, 6};
        const QTemporaryDir temp(_jobs + "/evidence-XXXXXX");
        ConversionRunInput input;
        input.temporaryDestinationDirectory = QUrl::fromLocalFile(temp.path());
        input.preferredFileExtensionForXMLExport = "plist";
        input.workerThreads = 1;
        for (int i = 0; i < 16; ++i) {
            const QString name = QString("ev%1").arg(i, 2, 10, QChar('0'));
            input.sourceURLs << write("evidence/" + name + ".plist", bad.contains(i) ? "FAIL" : "original bytes");
            input.exportFilenames << name;
            input.exportFormats << PlistFormatTypeBinary;
        }
        Recorder recorder;
        ConversionRun::start(
            input, [&recorder](const QString &text, double value) { recorder.statuses << Status{text, value}; },
            [&recorder](const std::optional<QList<PlistFileConversionSuccess>> &s,
                        const QList<PlistFileConversionFailure> &f) {
                recorder.completed = true;
                recorder.successes = s;
                recorder.failures = f;
            });
        // Resolved at the start: the workers never look again.
        PropertyListTool::setToolPathOverride(_dir.filePath("no-such-tool"));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.completed, 60000);

        QStringList failed;
        for (const PlistFileConversionFailure &failure : recorder.failures) {
            failed << QFileInfo(failure.urlThatFailed().toLocalFile()).fileName();
            QCOMPARE(failure.failureError().localizedDescription(),
                     failure.urlThatFailed().toLocalFile() + ": stopped here");
        }
        QCOMPARE(failed, (QStringList{"ev01.plist", "ev03.plist", "ev06.plist"}));
        QVERIFY(recorder.successes);
        QCOMPARE(recorder.successes->size(), 13);
        for (const PlistFileConversionSuccess &success : *recorder.successes) {
            QFile converted(success.urlThatSucceeded().toLocalFile());
            QVERIFY(converted.open(QIODevice::ReadOnly));
            QCOMPARE(converted.readAll(), QByteArray("converted"));
        }

        // The shared launches, then one launch alone for each file of a
        // launch that stopped, except those its message named.
        const QString dir = temp.path() + "/";
        const auto launch = [&](std::initializer_list<int> files) {
            QString line = "-convert|binary1|--|";
            for (const int i : files)
                line += dir + QString("ev%1.plist|").arg(i, 2, 10, QChar('0'));
            return line;
        };
        QStringList expected{launch({0, 1, 2, 3}), launch({4, 5, 6, 7}), launch({8, 9, 10, 11}),
                             launch({12, 13, 14, 15}), launch({0}),  launch({2}), launch({3}),
                             launch({4}),  launch({5}), launch({7})};
        expected.sort();
        QCOMPARE(toolCommandLines(), expected);
    }

    // Out of memory on a worker (the copy of one file, the shared launch of
    // another) fails that file with a message and nothing else: the run
    // completes, the other files of the launch convert alone.
    void outOfMemoryOnAWorkerFailsThatFileOnly()
    {
        const QTemporaryDir temp(_jobs + "/oom-XXXXXX");
        ConversionRunInput input;
        input.temporaryDestinationDirectory = QUrl::fromLocalFile(temp.path());
        input.preferredFileExtensionForXMLExport = "plist";
        input.workerThreads = 1;
        for (int i = 0; i < 8; ++i) {
            input.sourceURLs << write(QString("oom/f%1.plist").arg(i));
            input.exportFilenames << QString("f%1").arg(i);
            input.exportFormats << PlistFormatTypeBinary;
        }
        const QUrl failsCopying = input.sourceURLs.at(1);
        const QUrl failsConverting = input.sourceURLs.at(4);
        ConversionRun::setAllocationFailureForTesting([&](ConversionRun::WorkStage stage, const QUrl &source) {
            return (stage == ConversionRun::WorkStage::Copying && source == failsCopying)
                || (stage == ConversionRun::WorkStage::Converting && source == failsConverting);
        });
        const auto reset = qScopeGuard([] { ConversionRun::setAllocationFailureForTesting({}); });
        const Recorder recorder = runDirectly(input);

        QCOMPARE(recorder.failures.size(), 2);
        QCOMPARE(recorder.failures[0].urlThatFailed(), failsCopying);
        QCOMPARE(recorder.failures[0].failureError().localizedDescription(),
                 QString::fromUtf8("There is not enough memory to read “f1.plist”."));
        QCOMPARE(QFileInfo(recorder.failures[1].urlThatFailed().toLocalFile()).fileName(), QString("f4.plist"));
        QCOMPARE(recorder.failures[1].failureError().localizedDescription(),
                 QString::fromUtf8("There is not enough memory to read “f4.plist”."));
        QVERIFY(recorder.successes);
        QStringList converted;
        for (const PlistFileConversionSuccess &success : *recorder.successes)
            converted << QFileInfo(success.sourceURLMappedToSucceededURL().toLocalFile()).fileName();
        QCOMPARE(converted, (QStringList{"f0.plist", "f2.plist", "f3.plist", "f5.plist", "f6.plist", "f7.plist"}));
        // Seven copies on one thread share launches two by two: f4's launch
        // (with f3) never started, and f3 was launched alone.
        const QStringList launches = toolCommandLines();
        QVERIFY(std::none_of(launches.cbegin(), launches.cend(),
                             [](const QString &line) { return line.contains("/f4.plist"); }));
        QVERIFY(launches.contains("-convert|binary1|--|" + temp.path() + "/f3.plist|"));
        QVERIFY(launches.contains("-convert|binary1|--|" + temp.path() + "/f5.plist|" + temp.path() + "/f6.plist|"));
    }

    // Out of memory for the results of a stopped run (stopped while its
    // last file was copied: the others, copied or not, are never converted)
    // on any of its threads: the run still completes, each file failed for
    // want of memory, and no tool is launched.
    void outOfMemoryForAStoppedRunsResultsFailsItsFiles()
    {
        const QTemporaryDir temp(_jobs + "/stopped-oom-XXXXXX");
        ConversionRunInput input;
        input.temporaryDestinationDirectory = QUrl::fromLocalFile(temp.path());
        input.preferredFileExtensionForXMLExport = "plist";
        input.workerThreads = 4;
        input.stop = std::make_shared<RunStop>();
        for (int i = 0; i < 8; ++i) {
            input.sourceURLs << write(QString("stopped-oom/f%1.plist").arg(i));
            input.exportFilenames << QString("f%1").arg(i);
            input.exportFormats << PlistFormatTypeBinary;
        }
        const QUrl last = input.sourceURLs.last();
        const std::shared_ptr<RunStop> stop = input.stop;
        ConversionRun::setAllocationFailureForTesting([&](ConversionRun::WorkStage stage, const QUrl &source) {
            if (stage == ConversionRun::WorkStage::Copying && source == last)
                stop->requestStop();
            return stage == ConversionRun::WorkStage::Stopping;
        });
        const auto reset = qScopeGuard([] { ConversionRun::setAllocationFailureForTesting({}); });
        const Recorder recorder = runDirectly(input);

        QVERIFY(!recorder.successes || recorder.successes->isEmpty());
        QCOMPARE(recorder.failures.size(), 8);
        QSet<QString> failed;
        for (const PlistFileConversionFailure &failure : recorder.failures) {
            const QString name = QFileInfo(failure.urlThatFailed().toLocalFile()).fileName();
            failed << name;
            QCOMPARE(failure.failureError().localizedDescription(),
                     QString::fromUtf8("There is not enough memory to read “%1”.").arg(name));
        }
        QCOMPARE(failed.size(), 8);
        QVERIFY(toolCommandLines().isEmpty());
    }

    void xmlExtensionArgument()
    {
        QList<PlistConversionInfoObject *> items{
            item(write("x1.plist"), PlistFormatTypeXML, "Typed.xml"),
            item(write("x2.plist"), PlistFormatTypeXML, "Shouting.PLIST"),
        };
        PlistFileConverter job(items, "xml");
        Recorder recorder;
        recorder.start(job);
        QTRY_VERIFY(recorder.completed);
        QCOMPARE(recorder.successes->size(), 2);
        const QString temp = job.temporaryDestinationDirectory().toLocalFile();
        QCOMPARE(toolCommandLines(), (QStringList{"-convert|xml1|--|" + temp + "/Shouting.plist|",
                                                  "-convert|xml1|-e|xml|--|" + temp + "/Typed.plist|"}));
        QCOMPARE(names({recorder.successes->at(0).urlThatSucceeded(), recorder.successes->at(1).urlThatSucceeded()}),
                 (QStringList{"Typed.xml", "Shouting.plist"}));
        job.cleanUp();
    }

    void noItems()
    {
        PlistFileConverter job(QList<PlistConversionInfoObject *>{}, "plist");
        Recorder recorder;
        recorder.start(job);
        QTRY_VERIFY(recorder.completed);
        QCOMPARE(recorder.statuses, (QList<Status>{{copying, 0.0}}));
        QVERIFY(!recorder.successes.has_value());
        QVERIFY(recorder.failures.isEmpty());
        job.cleanUp();
    }

    void everyCopyFails()
    {
        const QUrl missing = QUrl::fromLocalFile(_dir.filePath("missing.plist"));
        QVERIFY(QDir(_dir.path()).mkpath("a-folder.plist"));
        const QUrl folder = QUrl::fromLocalFile(_dir.filePath("a-folder.plist"));
        PlistFileConverter job(QList<PlistConversionInfoObject *>{item(missing, PlistFormatTypeXML, "M"),
                                                                  item(folder, PlistFormatTypeXML, "F")},
                               "plist");
        Recorder recorder;
        recorder.start(job);
        QTRY_VERIFY(recorder.completed);
        QCOMPARE(recorder.statuses, (QList<Status>{{copying, 0.0}}));
        QVERIFY(!recorder.successes.has_value());
        QCOMPARE(recorder.failures.size(), 2);
        QCOMPARE(recorder.failures[0].urlThatFailed(), missing);
        QCOMPARE(recorder.failures[1].urlThatFailed(), folder);
        // Copy errors name the file and say why.
        const QString first = recorder.failures[0].failureError().localizedDescription();
        QVERIFY2(first.contains(missing.toLocalFile()) && first.contains("No such file or directory"), qPrintable(first));
        QCOMPARE(recorder.failures[0].failureError().code(), qint64(ENOENT));
        const QString second = recorder.failures[1].failureError().localizedDescription();
        QVERIFY2(second.contains(folder.toLocalFile()) && second.contains("not a regular file"), qPrintable(second));
        QVERIFY(toolCommandLines().isEmpty());
        job.cleanUp();
    }

    // A source whose path holds a NUL ("%00" in its URL) would open the file
    // named by what comes before it: the copy is refused, nothing converts.
    void aSourcePathWithANulIsNeverCopied()
    {
        const QUrl real = write("secret", "<plist version=\"1.0\"><true/></plist>");
        const QUrl withNul(real.toString(QUrl::FullyEncoded) + "%00.plist", QUrl::StrictMode);
        QVERIFY(withNul.toLocalFile().contains(QChar(0)));
        PlistFileConverter job(QList<PlistConversionInfoObject *>{item(withNul, PlistFormatTypeXML, "S")}, "plist");
        Recorder recorder;
        recorder.start(job);
        QTRY_VERIFY(recorder.completed);
        QVERIFY(!recorder.successes.has_value());
        QCOMPARE(recorder.failures.size(), 1);
        QCOMPARE(recorder.failures[0].failureError().code(), qint64(EINVAL));
        QVERIFY(toolCommandLines().isEmpty());
        QVERIFY(QDir(job.temporaryDestinationDirectory().toLocalFile()).isEmpty());
        job.cleanUp();
    }

    void sharedWorkingNameAndFailureOrder()
    {
        // a.xml and a.json share the working name a.plist: the second copy
        // fails. A tool failure comes after it in the failure list.
        const QUrl first = write("one/a.plist");
        const QUrl second = write("two/a.plist");
        const QUrl broken = write("broken.plist", "FAIL");
        const QUrl fine = write("fine.plist");
        PlistFileConverter job(
            QList<PlistConversionInfoObject *>{item(broken, PlistFormatTypeXML, "broken"),
                                               item(first, PlistFormatTypeXML, "a.xml"),
                                               item(second, PlistFormatTypeJSON, "a.json"),
                                               item(fine, PlistFormatTypeBinary, "fine")},
            "plist");
        Recorder recorder;
        recorder.start(job);
        QTRY_VERIFY(recorder.completed);
        const QString temp = job.temporaryDestinationDirectory().toLocalFile();

        QCOMPARE(recorder.statuses.last(), (Status{converting, 6.0}));
        QCOMPARE(recorder.statuses.size(), 1 + 3 + 1 + 3);
        QCOMPARE(recorder.successes->size(), 2);
        QCOMPARE(names({recorder.successes->at(0).urlThatSucceeded(), recorder.successes->at(1).urlThatSucceeded()}),
                 (QStringList{"a.xml", "fine.plist"}));
        QCOMPARE(recorder.failures.size(), 2);

        const PlistFileConversionFailure &copyFailure = recorder.failures[0];
        QCOMPARE(copyFailure.urlThatFailed(), second);
        QCOMPARE(copyFailure.failureError().code(), qint64(EEXIST));
        QVERIFY2(copyFailure.failureError().localizedDescription().contains("already exists"),
                 qPrintable(copyFailure.failureError().localizedDescription()));

        const PlistFileConversionFailure &toolFailure = recorder.failures[1];
        QCOMPARE(toolFailure.urlThatFailed(), QUrl::fromLocalFile(temp + "/broken.plist"));
        QCOMPARE(toolFailure.failureError().domain(), QString("com.CorvaneErrorDomain.app"));
        QCOMPARE(toolFailure.failureError().code(), qint64(0));
        QCOMPARE(toolFailure.failureError().localizedDescription(), temp + "/broken.plist: not a property list (line 1)");
        QVERIFY(QFileInfo::exists(temp + "/broken.plist"));  // the working copy stays
        job.cleanUp();
    }

    void unsafeExportNamesTouchNothingOutside()
    {
        const QUrl source = write("safe/source.plist");
        const QString outsideBefore = QDir(_jobs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(',');
        PlistFileConverter job(QList<PlistConversionInfoObject *>{item(source, PlistFormatTypeXML, "../escaped"),
                                                                  item(source, PlistFormatTypeXML, "."),
                                                                  item(source, PlistFormatTypeXML, ".."),
                                                                  item(source, PlistFormatTypeXML, "ok")},
                               "plist");
        Recorder recorder;
        recorder.start(job);
        QTRY_VERIFY(recorder.completed);
        QCOMPARE(recorder.failures.size(), 3);
        for (const PlistFileConversionFailure &failure : recorder.failures) {
            QCOMPARE(failure.urlThatFailed(), source);
            QCOMPARE(failure.failureError().domain(), QString("com.CorvaneErrorDomain.app"));
            QVERIFY(failure.failureError().localizedDescription().contains("export name"));
        }
        QCOMPARE(recorder.successes->size(), 1);
        // Only the job's own directory appeared beside the others.
        const QString temp = job.temporaryDestinationDirectory().toLocalFile();
        QStringList outsideAfter = QDir(_jobs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        outsideAfter.removeOne(QFileInfo(temp).fileName());
        QCOMPARE(outsideAfter.join(','), outsideBefore);
        QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"ok.plist"});
        job.cleanUp();
    }

    void toolThatCannotStart()
    {
        PropertyListTool::setToolPathOverride(_dir.filePath("no-such-tool"));
        PlistFileConverter job(QList<PlistConversionInfoObject *>{item(write("s.plist"), PlistFormatTypeXML, "s")},
                               "plist");
        Recorder recorder;
        recorder.start(job);
        QTRY_VERIFY(recorder.completed);
        PropertyListTool::setToolPathOverride(_dir.filePath("fake-plutil"));
        QCOMPARE(recorder.failures.size(), 1);
        QVERIFY(recorder.failures[0].failureError().localizedDescription().contains("no-such-tool"));
        QCOMPARE(recorder.statuses.last(), (Status{converting, 2.0}));
        job.cleanUp();
    }

    void temporaryDirectoryFailureCompletesAtOnce()
    {
        qputenv("TMPDIR", QFile::encodeName(_dir.filePath("gone/away")));
        const QUrl a = write("t1.plist");
        const QUrl b = write("t2.plist");
        PlistFileConverter job(QList<PlistConversionInfoObject *>{item(a, PlistFormatTypeXML, "t1"),
                                                                  item(b, PlistFormatTypeXML, "t2")},
                               "plist");
        qputenv("TMPDIR", QFile::encodeName(_jobs));
        Recorder recorder;
        recorder.start(job);
        QVERIFY(recorder.completed);  // before start returned
        QCOMPARE(recorder.completions, 1);
        QVERIFY(recorder.statuses.isEmpty());
        QVERIFY(!recorder.successes.has_value());
        QCOMPARE(recorder.failures.size(), 2);
        QCOMPARE(recorder.failures[0].urlThatFailed(), a);
        QCOMPARE(recorder.failures[1].urlThatFailed(), b);
        QCOMPARE(recorder.failures[0].failureError().code(), qint64(ENOENT));
        QTest::qWait(50);
        QCOMPARE(recorder.completions, 1);
    }

    void csvWorkingCopiesSkipTheTool()
    {
        const QUrl csv = write("table.csv", "a,b\n1,2\n");
        PlistFileConverter job(QList<PlistConversionInfoObject *>{item(csv, PlistFormatTypeJSON, "Table.json")},
                               "plist");
        Recorder recorder;
        recorder.start(job);
        QTRY_VERIFY(recorder.completed);
        QVERIFY(toolCommandLines().isEmpty());
        QCOMPARE(recorder.failures.size() + recorder.successes->size(), 1);
        QVERIFY(QFileInfo::exists(job.temporaryDestinationDirectory().toLocalFile() + "/Table.csv"));
        job.cleanUp();
    }

    // A file the run cannot get the memory for fails with a message naming
    // it, and the run converts the files after it. The CSV reader's
    // reservation for the large file is made to fail as a full memory would.
    void outOfMemoryFailsThatFileOnly()
    {
        const QUrl large = write("large.csv", QByteArray(4096, 'x') + "\n");
        const QUrl small = write("small.csv", "a,b\n1,2\n");
        const QUrl plist = write("after.plist");
        csv::CSVRows::limitReservationsForTesting(1024);
        const auto unlimit = qScopeGuard([] { csv::CSVRows::limitReservationsForTesting(SIZE_MAX); });
        PlistFileConverter job(QList<PlistConversionInfoObject *>{item(large, PlistFormatTypeJSON, "Large.json"),
                                                                  item(small, PlistFormatTypeJSON, "Small.json"),
                                                                  item(plist, PlistFormatTypeXML, "After.plist")},
                               "plist");
        Recorder recorder;
        recorder.start(job);
        QTRY_VERIFY(recorder.completed);
        QCOMPARE(recorder.failures.size(), 1);
        QCOMPARE(recorder.failures[0].failureError().userInfo().localizedDescription,
                 std::optional<QString>(QString::fromUtf8("There is not enough memory to read “large.csv”.")));
        QVERIFY(recorder.successes);
        QList<QUrl> converted;
        for (const PlistFileConversionSuccess &success : *recorder.successes)
            converted << success.sourceURLMappedToSucceededURL();
        QCOMPARE(names(converted), QStringList({"small.csv", "after.plist"}));
        // The failed file leaves no folder of its own behind: the run's
        // folder holds the working copies and small.csv's result folder only.
        const QStringList folders =
            QDir(job.temporaryDestinationDirectory().toLocalFile()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(folders.size(), 1);
        QVERIFY(QFileInfo::exists(job.temporaryDestinationDirectory().toLocalFile() + "/" + folders.first() +
                                  "/Small.json"));
        job.cleanUp();
    }

    void theJobMayGoBeforeTheRunEnds()
    {
        Recorder recorder;
        QString temp;
        {
            PlistFileConverter job(QList<PlistConversionInfoObject *>{item(write("early.plist"), PlistFormatTypeBinary, "e")},
                                   "plist");
            temp = job.temporaryDestinationDirectory().toLocalFile();
            recorder.start(job);
        }
        QTRY_VERIFY(recorder.completed);
        QCOMPARE(recorder.successes->size(), 1);
        QDir(temp).removeRecursively();
    }
};

QTEST_GUILESS_MAIN(TestConversionRun)
#include "tst_conversion_run.moc"

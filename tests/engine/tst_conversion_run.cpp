// The run's mechanics with a stand-in tool that logs its command lines: the
// status sequence and completion order, threads, working names, results and
// their order, copy failures, tool failures and unsafe export names. The
// real tool's conversions are checked in tst_end_to_end.
#include "csv/CSVRows.h"
#include "engine/ConversionRun.h"
#include "engine/PlistConversionInfoObject.h"
#include "engine/PlistFileConverter.h"
#include "engine/PropertyListTool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>

using namespace corvane;

namespace {

// Converts each file given after the format as the real tool does, in
// order: a file that contains FAIL gets a message on standard error (and exit
// status 3 at the end); one that contains CRASH kills the tool; with "-e" the
// result is written beside the input. Each launch logs its command line in
// one write, as launches run side by side.
const char kFakeTool[] = R"SH(#!/bin/sh
line=$(printf '%s|' "$@"); printf '%s\n' "$line" >> "$FAKE_TOOL_LOG"
shift 2
extension=; previous=
for argument in "$@"; do [ "$previous" = "-e" ] && extension=$argument; previous=$argument; done
status=0; previous=
for file in "$@"; do
  if [ "$file" = "-e" ] || [ "$previous" = "-e" ]; then previous=$file; continue; fi
  previous=$file
  if grep -q CRASH "$file"; then kill -SEGV $$; fi
  if grep -q FAIL "$file"; then echo "$file: not a property list (line 1)" >&2; status=3; continue; fi
  if [ -n "$extension" ]; then cp "$file" "${file%.*}.$extension"; fi
done
echo "some output nobody reads"
exit $status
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
                 (QStringList{"-convert|binary1|" + temp + "/Two.plist|",
                              "-convert|json|" + temp + "/Three file.plist|-e|json|",
                              "-convert|xml1|" + temp + "/Data.plist|"}));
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
        QCOMPARE(toolCommandLines(), (QStringList{"-convert|xml1|" + temp + "/Shouting.plist|",
                                                  "-convert|xml1|" + temp + "/Typed.plist|-e|xml|"}));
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

// A run stopped half-way: its tools end with everything they started, its
// CSV work ends, and once its folder has been removed nothing the run still
// does brings the folder back.
#include "engine/PlistConversionInfoObject.h"
#include "engine/PlistFileConverter.h"
#include "engine/PropertyListTool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using namespace corvane;

namespace {

// Never ends by itself: starts a child that sleeps, notes both process ids
// (one file per launch, as launches run side by side) and waits.
const char kEndlessTool[] = R"SH(#!/bin/sh
sleep 120 &
echo $! > "$ENDLESS_TOOL_DIR/child.$$"
echo $$ > "$ENDLESS_TOOL_DIR/tool.$$.tmp"
mv "$ENDLESS_TOOL_DIR/tool.$$.tmp" "$ENDLESS_TOOL_DIR/tool.$$"
wait
)SH";

// Alive and not a zombie waiting for its reaper.
bool isRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype afterName = text.lastIndexOf(')');
    return afterName >= 0 && text.size() > afterName + 2 && text.at(afterName + 2) != 'Z';
}

QStringList entries(const QString &directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

}  // namespace

class TestRunStop : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _jobs;
    QString _toolDir;
    std::vector<std::unique_ptr<PlistConversionInfoObject>> _items;

    QUrl write(const QString &name, const QByteArray &bytes)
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

    QList<qint64> notedProcesses() const
    {
        QList<qint64> pids;
        const QStringList files = QDir(_toolDir).entryList({"tool.*", "child.*"}, QDir::Files);
        for (const QString &name : files) {
            if (name.endsWith(".tmp"))
                continue;
            QFile file(QDir(_toolDir).filePath(name));
            if (file.open(QIODevice::ReadOnly))
                pids << file.readAll().trimmed().toLongLong();
        }
        return pids;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        const QString tool = _dir.filePath("endless-plutil");
        QFile file(tool);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kEndlessTool);
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        PropertyListTool::setToolPathOverride(tool);
        _toolDir = _dir.filePath("tool");
        QVERIFY(QDir().mkpath(_toolDir));
        qputenv("ENDLESS_TOOL_DIR", QFile::encodeName(_toolDir));
        _jobs = _dir.filePath("jobs");
        QVERIFY(QDir().mkpath(_jobs));
        qputenv("TMPDIR", QFile::encodeName(_jobs));
    }

    // Property lists (for the tool, which never ends) and large CSV files
    // (streamed to XML and JSON, parsed whole for binary) in one run, stopped
    // once a tool runs, its folder removed at once, while the run's threads
    // may still be at work. When the run has ended, the temporary folder is
    // empty and no process the tool started is left.
    void aStoppedRunLeavesNothingBehind()
    {
        QByteArray table = "name,value,note\n";
        for (int row = 0; table.size() < (6 << 20); ++row)
            table += "row " + QByteArray::number(row) + "," + QByteArray::number(row * 7) + ",\"a, quoted note\"\n";
        const QByteArray plist = "<plist version=\"1.0\"><true/></plist>";
        QList<PlistConversionInfoObject *> items{
            item(write("in/a.plist", plist), PlistFormatTypeBinary, "A"),
            item(write("in/one.csv", table), PlistFormatTypeXML, "One"),
            item(write("in/b.plist", plist), PlistFormatTypeJSON, "B"),
            item(write("in/two.csv", table), PlistFormatTypeBinary, "Two"),
            item(write("in/three.csv", table), PlistFormatTypeJSON, "Three"),
            item(write("in/c.plist", plist), PlistFormatTypeXML, "C"),
        };
        PlistFileConverter job(items, "plist");
        bool completed = false;
        job.startWithStatusBlock({}, [&](const auto &, const auto &) { completed = true; });
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(_toolDir).entryList({"tool.*"}, QDir::Files).filter(QRegularExpression("^tool\\.\\d+$")).isEmpty(),
                                 30000);

        job.stop();
        QVERIFY(job.isStopRequested());
        job.cleanUp();
        // A tool that outlived the stop would hold the run for two minutes.
        QTRY_VERIFY_WITH_TIMEOUT(completed, 60000);
        QVERIFY2(entries(_jobs).isEmpty(), qPrintable(entries(_jobs).join(", ")));
        const QList<qint64> processes = notedProcesses();
        QVERIFY(processes.size() >= 2);
        for (const qint64 pid : processes)
            QTRY_VERIFY2(!isRunning(pid), qPrintable(QString::number(pid)));
    }

    // The folder removed under a run that goes on (no stop): the CSV files
    // still to convert fail, and none of them makes the folder again.
    void aRemovedFolderStaysRemoved()
    {
        QByteArray table = "name,value\n";
        for (int row = 0; table.size() < (4 << 20); ++row)
            table += "row " + QByteArray::number(row) + "," + QByteArray::number(row * 3) + "\n";
        QList<PlistConversionInfoObject *> items;
        for (int i = 0; i < 6; ++i)
            items << item(write(QStringLiteral("removed/t%1.csv").arg(i), table),
                          i % 2 ? PlistFormatTypeBinary : PlistFormatTypeXML, QStringLiteral("T%1").arg(i));
        PlistFileConverter job(items, "plist");
        bool completed = false;
        bool removed = false;
        job.startWithStatusBlock(
            [&](const QString &status, double) {
                // Once every copy is made, before (most of) the converting.
                if (!removed && status == QStringLiteral("Converting Plist Files...")) {
                    job.cleanUp();
                    removed = true;
                }
            },
            [&](const auto &, const auto &) { completed = true; });
        QTRY_VERIFY_WITH_TIMEOUT(completed, 60000);
        QVERIFY(removed);
        QVERIFY2(entries(_jobs).isEmpty(), qPrintable(entries(_jobs).join(", ")));
    }

    // Stopped before its start, a run starts nothing: no tool, no copy.
    void aRunStoppedBeforeItsStartDoesNothing()
    {
        for (const QString &name : QDir(_toolDir).entryList(QDir::Files))
            QFile::remove(QDir(_toolDir).filePath(name));
        PlistFileConverter job(QList<PlistConversionInfoObject *>{item(write("in/d.plist", "<plist/>"),
                                                                       PlistFormatTypeBinary, "D")},
                               "plist");
        job.stop();
        bool completed = false;
        std::optional<QList<PlistFileConversionSuccess>> successes;
        job.startWithStatusBlock({}, [&](const auto &s, const auto &) {
            successes = s;
            completed = true;
        });
        QTRY_VERIFY(completed);
        QVERIFY(!successes || successes->isEmpty());
        QVERIFY(QDir(_toolDir).entryList(QDir::Files).isEmpty());
        // The run's marker, and no working copy.
        QCOMPARE(entries(job.temporaryDestinationDirectory().toLocalFile()), QStringList{".corvane-run.lock"});
        job.cleanUp();
        QVERIFY(entries(_jobs).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRunStop)
#include "tst_run_stop.moc"

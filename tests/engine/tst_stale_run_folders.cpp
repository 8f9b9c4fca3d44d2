// The start-up sweep: run folders whose owner died go; everything else in
// the temporary folder stays, whatever it looks like.
#include "engine/PlistConversionInfoObject.h"
#include "engine/PlistFileConverter.h"
#include "engine/RunFolder.h"
#include "engine/StaleRunFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace corvane;

class TestStaleRunFolders : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

    static void writeFile(const QString &path, const QByteArray &bytes = "x")
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        file.write(bytes);
    }

    // A folder as a killed run leaves it: the marker, a working copy and a
    // CSV result's subfolder, and nobody holding the marker's lock.
    static void makeDeadRunFolder(const QString &path)
    {
        writeFile(path + "/" + RunFolder::markerName, {});
        writeFile(path + "/Data.plist");
        writeFile(path + "/5F0C/Table.json");
    }

private slots:
    void onlyFoldersOfDeadRunsGo()
    {
        QVERIFY(_dir.isValid());
        const QString temp = _dir.filePath("tmp");
        const QString outside = _dir.filePath("outside");
        writeFile(outside + "/precious.plist");
        writeFile(outside + "/" + RunFolder::markerName, {});

        const QString dead = temp + "/DEAD-RUN";
        makeDeadRunFolder(dead);
        // Links inside a dead run's folder go as links; what they point at stays.
        QVERIFY(QFile::link(outside, dead + "/link-to-folder"));
        QVERIFY(QFile::link(outside + "/precious.plist", dead + "/5F0C/link-to-file"));

        // A live run: its owner (here this very process) holds the lock.
        const QString live = temp + "/LIVE-RUN";
        QVERIFY(QDir().mkpath(live));
        writeFile(live + "/Data.plist");
        const std::shared_ptr<RunFolder> owner = RunFolder::open(live, true);
        QVERIFY(owner && owner->isMarked());

        // No marker: someone else's folder, even one that looks like a run's.
        const QString unmarked = temp + "/UNMARKED";
        writeFile(unmarked + "/Data.plist");
        // A marker that is a link is no marker.
        const QString linkedMarker = temp + "/LINKED-MARKER";
        writeFile(linkedMarker + "/Data.plist");
        QVERIFY(QFile::link(outside + "/" + RunFolder::markerName, linkedMarker + "/" + RunFolder::markerName));
        // A link to a dead run's folder is not a folder of the temporary folder.
        const QString elsewhere = _dir.filePath("elsewhere/DEAD-ELSEWHERE");
        makeDeadRunFolder(elsewhere);
        QVERIFY(QFile::link(elsewhere, temp + "/LINK-TO-DEAD"));
        // A plain file with the marker's name.
        writeFile(temp + "/" + RunFolder::markerName, {});

        QCOMPARE(StaleRunFolders::removeFoldersOfEndedRuns(temp), 1);
        QVERIFY(!QFileInfo::exists(dead));
        QVERIFY(QFileInfo::exists(outside + "/precious.plist"));
        QVERIFY(QFileInfo::exists(live + "/Data.plist"));
        QVERIFY(QFileInfo::exists(live + "/" + RunFolder::markerName));
        QVERIFY(QFileInfo::exists(unmarked + "/Data.plist"));
        QVERIFY(QFileInfo::exists(linkedMarker + "/Data.plist"));
        QVERIFY(QFileInfo(temp + "/LINK-TO-DEAD").isSymLink());
        QVERIFY(QFileInfo::exists(elsewhere + "/Data.plist"));
        QVERIFY(QFileInfo::exists(temp + "/" + RunFolder::markerName));
    }

    // Another user's folder is never touched, marker or not (needs the
    // privilege to give a folder away).
    void anotherUsersFolderStays()
    {
        if (::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        const QString temp = _dir.filePath("tmp-others");
        const QString theirs = temp + "/THEIRS";
        makeDeadRunFolder(theirs);
        QCOMPARE(::chown(QFile::encodeName(theirs).constData(), 4242, 4242), 0);
        QCOMPARE(StaleRunFolders::removeFoldersOfEndedRuns(temp), 0);
        QVERIFY(QFileInfo::exists(theirs + "/Data.plist"));
    }

    // A job's folder carries the marker while the job lives; after a job
    // that was never cleaned up has gone the way of a killed process (its
    // lock released), the sweep of the temporary folder removes its folder.
    void aJobsFolderIsMarkedUntilItsOwnerGoes()
    {
        const QString temp = _dir.filePath("tmp-jobs");
        QVERIFY(QDir().mkpath(temp));
        const QByteArray saved = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp));
        QString folder;
        {
            PlistFileConverter job(QList<const PlistConversionInfoObject *>{}, "plist");
            folder = job.temporaryDestinationDirectory().toLocalFile();
            QVERIFY(QFileInfo::exists(folder + "/" + RunFolder::markerName));
            QCOMPARE(StaleRunFolders::removeFoldersOfEndedRuns(), 0);
            QVERIFY(QFileInfo(folder).isDir());
        }
        // The job is gone without cleanUp, and its lock with it.
        QCOMPARE(StaleRunFolders::removeFoldersOfEndedRuns(), 1);
        qputenv("TMPDIR", saved);
        QVERIFY(!QFileInfo::exists(folder));
    }
};

QTEST_GUILESS_MAIN(TestStaleRunFolders)
#include "tst_stale_run_folders.moc"

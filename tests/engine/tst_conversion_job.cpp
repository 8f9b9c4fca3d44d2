// Job set-up: the snapshot of the items, the progress maximum, the private
// temporary directory and its clean-up, and the subdirectory helper.
#include "engine/FileManagerCorvaneExtension.h"
#include "engine/PlistConversionInfoObject.h"
#include "engine/PlistFileConverter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvane;
using namespace corvane::FileManagerCorvaneExtension;

// Each job made here owns a temporary directory, and most tests end with cleanUp so that none is
// left behind.
class TestConversionJob : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

    // Creates or empties the file `name` in _dir and returns its URL; the file stays empty.
    QUrl write(const QString &name)
    {
        const QString path = _dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        return QUrl::fromLocalFile(path);
    }

private slots:
    void snapshotOfTheItems()
    {
        PlistConversionInfoObject a(write("a.plist"), PlistFormatTypeXML, "A");
        PlistConversionInfoObject b(write("b.plist"), PlistFormatTypeBinary, "B");
        PlistConversionInfoObject c(write("c.csv"), PlistFormatTypeJSON, "C");
        // The job copies each item's URL, export name and export format when it is constructed.
        PlistFileConverter job(QList<PlistConversionInfoObject *>{&a, &b, &c}, "xml");
        // Three items give 6.0 here, one item gives 2.0 in a later test and no items give 0.0, so
        // the maximum comes to two per item in these cases.
        QCOMPARE(job.maxProgressValue(), 6.0);
        // This is true here, where item c is a ".csv" file.
        QVERIFY(job.shouldAttemptToConvertCSVFilesToArrayOfDictionariesPlist());

        // These changes made after construction are not seen by the job, because the checks below
        // still find the names and formats as they were at construction.
        a.setFilenameOnExport("Changed");
        b.setExportFormatType(PlistFormatTypeJSON);
        QCOMPARE(job.originalURLsArray(), (QList<QUrl>{a.plistFileURL(), b.plistFileURL(), c.plistFileURL()}));
        QCOMPARE(job.fileNamesForExportArray(), (QList<QString>{"A", "B", "C"}));
        QCOMPARE(job.exportFormatTypes(),
                 (QList<PlistFormatType>{PlistFormatTypeXML, PlistFormatTypeBinary, PlistFormatTypeJSON}));
        job.cleanUp();
    }

    void eachJobGetsItsOwnDirectory()
    {
        // An empty item list is enough to make a job, and each job makes a directory of its own.
        PlistFileConverter first(QList<const PlistConversionInfoObject *>{}, "plist");
        PlistFileConverter second(QList<const PlistConversionInfoObject *>{}, "plist");
        QCOMPARE(first.maxProgressValue(), 0.0);
        QVERIFY(!first.errorCreatingTempDir());
        const QFileInfo one(first.temporaryDestinationDirectory().toLocalFile());
        const QFileInfo two(second.temporaryDestinationDirectory().toLocalFile());
        QVERIFY(one.isDir());
        QVERIFY(two.isDir());
        QVERIFY(one.absoluteFilePath() != two.absoluteFilePath());
        // The job's directory is created directly inside QDir::tempPath().
        QCOMPARE(one.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        QVERIFY(QDir(one.absoluteFilePath()).isEmpty());

        // cleanUp removes the directory with everything in it, and twice is harmless.
        QVERIFY(QDir(one.absoluteFilePath()).mkpath("sub/deeper"));
        QFile file(one.absoluteFilePath() + "/sub/deeper/x.plist");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // cleanUp removes the directory even when it holds nested subdirectories and files.
        first.cleanUp();
        QVERIFY(!QFileInfo::exists(one.absoluteFilePath()));
        // A second cleanUp on a job already cleaned up is harmless, and it leaves the other job's
        // directory in place.
        first.cleanUp();
        QVERIFY(two.isDir());
        second.cleanUp();
        QVERIFY(!QFileInfo::exists(two.absoluteFilePath()));
    }

    // A program that quits removes the directories of the jobs it has not
    // cleaned up, whatever they hold, and leaves alone what was cleaned up
    // (a later directory of the same name is someone else's).
    void cleanUpEveryJobRemovesWhatIsLeft()
    {
        PlistFileConverter running(QList<const PlistConversionInfoObject *>{}, "plist");
        PlistFileConverter unsaved(QList<const PlistConversionInfoObject *>{}, "plist");
        PlistFileConverter done(QList<const PlistConversionInfoObject *>{}, "plist");
        const QString runningPath = running.temporaryDestinationDirectory().toLocalFile();
        const QString unsavedPath = unsaved.temporaryDestinationDirectory().toLocalFile();
        const QString donePath = done.temporaryDestinationDirectory().toLocalFile();
        QVERIFY(QDir(runningPath).mkpath("copies/deeper"));
        QFile copy(runningPath + "/copies/deeper/x.plist");
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.close();
        // Once done has been cleaned up, its path is made again to stand for a directory someone
        // else created under the same name.
        done.cleanUp();
        QVERIFY(QDir().mkpath(donePath));  // the name taken again by someone else

        // This removes the directories of running and unsaved, including running's nested copy,
        // but not donePath, since done has already been cleaned up.
        PlistFileConverter::cleanUpEveryJob();
        QVERIFY(!QFileInfo::exists(runningPath));
        QVERIFY(!QFileInfo::exists(unsavedPath));
        QVERIFY(QFileInfo(donePath).isDir());
        QVERIFY(QDir(donePath).removeRecursively());
        running.cleanUp();  // still harmless afterwards
    }

    void directoryFailureIsKeptNotThrown()
    {
        // Pointing TMPDIR at a path that does not exist makes the job's directory creation fail;
        // the old value is restored before any check, so a failure here cannot leave it set.
        const QByteArray saved = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(_dir.filePath("does/not/exist")));
        PlistConversionInfoObject a(write("kept.plist"), PlistFormatTypeXML);
        PlistFileConverter job(QList<PlistConversionInfoObject *>{&a}, "plist");
        qputenv("TMPDIR", saved);
        // The failure is kept as an error with code ENOENT and the system's message; the URL stays
        // empty, while the progress maximum is still set from the one item.
        QVERIFY(job.temporaryDestinationDirectory().isEmpty());
        QVERIFY(job.errorCreatingTempDir().has_value());
        QCOMPARE(job.errorCreatingTempDir()->code(), qint64(ENOENT));
        QVERIFY(job.errorCreatingTempDir()->localizedDescription().contains("No such file or directory"));
        QCOMPARE(job.maxProgressValue(), 2.0);
        job.cleanUp();  // nothing to do, and no harm
    }

    void secondNameWhenTheFirstExists()
    {
        QVERIFY(QDir(_dir.path()).mkdir("taken"));
        QStringList names{"taken", "free"};
        Error error;
        // The generator supplies one name per attempt; "taken" fails because it exists, and "free"
        // is used, which uses up both names.
        const auto made = cv_createTemporaryDirectoryError(
            _dir.path(), [&] { return names.takeFirst(); }, &error);
        QVERIFY(made.has_value());
        QCOMPARE(made->toLocalFile(), _dir.filePath("free"));
        QVERIFY(names.isEmpty());

        // Both taken: no third attempt, the second attempt's error.
        QVERIFY(QDir(_dir.path()).mkdir("taken2"));
        names = QStringList{"taken", "taken2", "never"};
        // When both names exist, only two attempts are made, so "never" is not taken, and the
        // error is EEXIST from the second attempt.
        QVERIFY(!cv_createTemporaryDirectoryError(_dir.path(), [&] { return names.takeFirst(); }, &error));
        QCOMPARE(error.code(), qint64(EEXIST));
        QCOMPARE(names, QStringList{"never"});
    }

    void noSecondAttemptForOtherFailures()
    {
        int calls = 0;
        Error error;
        // A missing parent gives ENOENT after one attempt, since only an existing name leads to a
        // second try.
        QVERIFY(!cv_createTemporaryDirectoryError(
            _dir.filePath("missing-parent"), [&] { ++calls; return QString("x"); }, &error));
        QCOMPARE(calls, 1);
        QCOMPARE(error.code(), qint64(ENOENT));
    }

    void subdirectories()
    {
        const QUrl parent = QUrl::fromLocalFile(_dir.filePath("parents/made/too"));
        Error error;
        // The missing parents "parents/made/too" are created, and two calls give two different
        // subdirectories directly inside them.
        const auto first = cv_CreateDirectoryInsideDirectoryWithRandomName(parent, &error);
        const auto second = cv_CreateDirectoryInsideDirectoryWithRandomName(parent, &error);
        QVERIFY(first && second);
        QVERIFY(*first != *second);
        QVERIFY(QFileInfo(first->toLocalFile()).isDir());
        QCOMPARE(QFileInfo(first->toLocalFile()).absolutePath(), _dir.filePath("parents/made/too"));

        const QUrl file = write("a-file");
        // A regular file cannot hold a subdirectory, so the call fails with ENOTDIR.
        QVERIFY(!cv_CreateDirectoryInsideDirectoryWithRandomName(file, &error));
        QCOMPARE(error.code(), qint64(ENOTDIR));
    }

    // A reason that names the run's working copy, or the result the tool made
    // beside it, names the user's file instead; other paths, and a longer
    // name that begins the same, stay as they are.
    void reasonNamesTheSourceNotTheWorkingCopy_data()
    {
        QTest::addColumn<QString>("urlThatFailed");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the tool's message") << "WORK/Info.plist" << "WORK/Info.plist: invalid object"
                                            << "SRC/Info.plist: invalid object";
        QTest::newRow("the result beside it") << "WORK/Info.plist" << "WORK/Info.json: No space left on device"
                                              << "SRC/Info.plist: No space left on device";
        QTest::newRow("inside the text") << "WORK/Info.plist"
                                         << "The tool “t” crashed while converting “WORK/Info.plist”."
                                         << "The tool “t” crashed while converting “SRC/Info.plist”.";
        QTest::newRow("another file of the run") << "WORK/Info.plist" << "WORK/Info.backup.plist: damaged"
                                                 << "WORK/Info.backup.plist: damaged";
        QTest::newRow("a source failed") << "SRC/Info.plist" << "SRC/Info.plist: gone" << "SRC/Info.plist: gone";
        QTest::newRow("a CSV working copy") << "WORK/Table.csv" << "The CSV file WORK/Table.csv is damaged"
                                            << "The CSV file SRC/Table.csv is damaged";
    }
    void reasonNamesTheSourceNotTheWorkingCopy()
    {
        QFETCH(QString, urlThatFailed);
        QFETCH(QString, reason);
        QFETCH(QString, expected);
        PlistFileConverter job(QList<const PlistConversionInfoObject *>{}, "plist");
        const QString work = job.temporaryDestinationDirectory().toLocalFile();
        QVERIFY(!work.isEmpty());
        const bool isCSV = urlThatFailed.endsWith(".csv");
        // The sources exist: a CSV file is told by its type, which is looked up on disk.
        job.setOriginalURLsArray({write(isCSV ? "Table.csv" : "Info.plist")});
        job.setFileNamesForExportArray({isCSV ? "Table" : "Info"});
        const QString sources = _dir.path();
        // The placeholders WORK and SRC become the job's working directory and _dir, so each row
        // works with real paths.
        const QUrl failed = QUrl::fromLocalFile(QString(urlThatFailed).replace("WORK", work).replace("SRC", sources));
        // The failed URL, whether a working copy, the result beside it or the source itself, maps
        // back to item 0.
        const std::optional<qsizetype> item = job.itemIndexForFailedURL(failed);
        QCOMPARE(item, std::optional<qsizetype>(0));
        // Only the exact working-copy path, or the result beside it, is swapped for the source
        // path; a longer name that begins the same way, such as Info.backup.plist, stays as it is.
        QCOMPARE(job.reasonNamingSource(QString(reason).replace("WORK", work).replace("SRC", sources), failed, *item),
                 QString(expected).replace("WORK", work).replace("SRC", sources));
        job.cleanUp();
    }
};

QTEST_GUILESS_MAIN(TestConversionJob)
#include "tst_conversion_job.moc"

// Watching real files: a move, rename or deletion tells the delegate once,
// on the GUI thread; an atomic replace (an editor's save) does not. A folder
// above the file that moves counts as a move of the file.
#include "engine/PlistConversionInfoObject.h"
#include "engine/SharedFileWatcher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstdio>

using namespace corvane;

namespace {

// Records each notice in order, and whether every call came on the thread of qApp.
// calledOnGuiThread starts true and turns false for good once any call comes from another thread.
class RecordingDelegate : public QObject, public PlistConversionInfoObjectDelegate {
public:
    QList<PlistConversionInfoObject *> notices;
    bool calledOnGuiThread = true;
    void plistFileURLMovedOrDeletedForPlistConversionInfoObject(PlistConversionInfoObject *item) override
    {
        calledOnGuiThread = calledOnGuiThread && QThread::currentThread() == qApp->thread();
        notices << item;
    }
};

// Long enough for inotify and the event loop to have delivered anything.
constexpr int kSettleMs = 400;

}  // namespace

class TestFileWatching : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

    // Writes a small XML property list, or the given bytes, to a file under _dir, truncating it
    // first, and returns the path. qFatal stops the run if the file cannot be written.
    QString write(const QString &name, const QByteArray &bytes = "<plist version=\"1.0\"><true/></plist>")
    {
        const QString path = _dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(bytes);
        return path;
    }

    // The delegate is set before watching starts, so any notice from the watch has a recipient.
    // The caller owns the returned item, and destroying it is part of what some tests check.
    static std::unique_ptr<PlistConversionInfoObject> watchedItem(const QString &path, RecordingDelegate *delegate)
    {
        auto item = std::make_unique<PlistConversionInfoObject>(QUrl::fromLocalFile(path), PlistFormatTypeXML);
        item->setDelegate(delegate);
        item->startWatchingAndNotifiyDelegate();
        return item;
    }

private slots:
    void goneFilesTellTheDelegateOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("rename") << "rename";
        QTest::newRow("move to another folder") << "move";
        QTest::newRow("delete") << "delete";
    }
    void goneFilesTellTheDelegateOnce()
    {
        QFETCH(QString, how);
        const QString path = write(how + ".plist");
        RecordingDelegate delegate;
        auto item = watchedItem(path, &delegate);
        QVERIFY(item->isWatching());

        if (how == "rename") {
            QVERIFY(QFile::rename(path, _dir.filePath("renamed.plist")));
        } else if (how == "move") {
            QVERIFY(QDir(_dir.path()).mkpath("elsewhere"));
            QVERIFY(QFile::rename(path, _dir.filePath("elsewhere/moved.plist")));
        } else {
            QVERIFY(QFile::remove(path));
        }

        // QTRY_COMPARE keeps the event loop running until the notice arrives or a timeout passes.
        QTRY_COMPARE(delegate.notices.size(), 1);
        QCOMPARE(delegate.notices.first(), item.get());
        QVERIFY(delegate.calledOnGuiThread);
        // After a notice the item has stopped watching, so nothing else from this watch is
        // expected.
        QVERIFY(!item->isWatching());
        QCOMPARE(item->plistFileURL(), QUrl::fromLocalFile(path));  // keeps the old location
        // Waits so that any late duplicate notice would have arrived before the count is checked
        // again.
        QTest::qWait(kSettleMs);
        QCOMPARE(delegate.notices.size(), 1);
    }

    void atomicReplaceIsNotAMove()
    {
        const QString path = write("edited.plist");
        RecordingDelegate delegate;
        auto item = watchedItem(path, &delegate);

        // An editor's save: write a new file beside it, rename it over the old.
        const QString temporary = write(".edited.plist.tmp", "<plist version=\"1.0\"><false/></plist>");
        // std::rename replaces an existing target, which QFile::rename refuses to do. Both files
        // sit in the same folder, so the swap is a single rename.
        QVERIFY(std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0);
        QTest::qWait(kSettleMs);
        // A file replaced at the same path is not a move: there is no notice, and the item keeps
        // watching.
        QCOMPARE(delegate.notices.size(), 0);
        QVERIFY(item->isWatching());

        // ...and the new file is watched: deleting it now is noticed.
        QVERIFY(QFile::remove(path));
        QTRY_COMPARE(delegate.notices.size(), 1);
    }

    void changesInPlaceAreNotAMove()
    {
        const QString path = write("changed.plist");
        RecordingDelegate delegate;
        auto item = watchedItem(path, &delegate);
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        // Appending changes the contents in place, which alone must bring no notice.
        file.write("\n");
        file.close();
        QTest::qWait(kSettleMs);
        QCOMPARE(delegate.notices.size(), 0);
        QVERIFY(item->isWatching());
    }

    void watchingStartsOnce()
    {
        const QString path = write("twice.plist");
        RecordingDelegate delegate;
        auto item = watchedItem(path, &delegate);
        // A second start on an item that is already watching must not add a second report: one
        // deletion still gives exactly one notice.
        item->startWatchingAndNotifiyDelegate();
        QVERIFY(QFile::remove(path));
        QTRY_COMPARE(delegate.notices.size(), 1);
        QTest::qWait(kSettleMs);
        QCOMPARE(delegate.notices.size(), 1);

        // After invalidate, starting again does nothing.
        const QString other = write("invalidated.plist");
        auto invalidated = watchedItem(other, &delegate);
        // The item is invalidated before starting, so it never watches. Deleting its file leaves
        // the shared delegate's count at 1.
        invalidated->invalidate();
        invalidated->startWatchingAndNotifiyDelegate();
        QVERIFY(!invalidated->isWatching());
        QVERIFY(QFile::remove(other));
        QTest::qWait(kSettleMs);
        QCOMPARE(delegate.notices.size(), 1);
    }

    void aDestroyedItemOrDelegateHearsNothing()
    {
        RecordingDelegate delegate;
        const QString first = write("first.plist");
        auto item = watchedItem(first, &delegate);
        QVERIFY(QFile::remove(first));
        // The item goes away while news of its removal may still be on its way. No notice may then
        // reach the delegate for an item that no longer exists.
        item.reset();  // before the event loop could deliver anything
        QTest::qWait(kSettleMs);
        QCOMPARE(delegate.notices.size(), 0);

        const QString second = write("second.plist");
        auto orphan = std::make_unique<RecordingDelegate>();
        auto kept = watchedItem(second, orphan.get());
        // Destroying the delegate leaves the item with a null delegate. The deletion that follows
        // still ends the watch, with no one to call.
        orphan.reset();
        QCOMPARE(kept->delegate(), nullptr);
        QVERIFY(QFile::remove(second));
        QTRY_VERIFY(!kept->isWatching());  // noticed, but nobody to tell
    }

    void manyItemsShareOneWatcher()
    {
        RecordingDelegate delegate;
        std::vector<std::unique_ptr<PlistConversionInfoObject>> items;
        for (int i = 0; i < 20; ++i)
            items.push_back(watchedItem(write(QString("many%1.plist").arg(i)), &delegate));
        // Of the twenty watched files, only the two removed ones are reported, each once. The
        // rest, such as items[0], keep watching.
        QVERIFY(QFile::remove(_dir.filePath("many7.plist")));
        QVERIFY(QFile::remove(_dir.filePath("many13.plist")));
        QTRY_COMPARE(delegate.notices.size(), 2);
        QTest::qWait(kSettleMs);
        QCOMPARE(delegate.notices.size(), 2);
        QVERIFY(delegate.notices.contains(items[7].get()));
        QVERIFY(delegate.notices.contains(items[13].get()));
        QVERIFY(items[0]->isWatching());
    }

    // The file's own folder is watched, and that folder's parent: moving the
    // folder is seen at once. Moving a folder higher up is seen when the
    // listed files are checked again (on activation, before a run).
    void aFolderAboveTheFileThatMovesCountsAsAMove()
    {
        QVERIFY(QDir(_dir.path()).mkpath("parent/folder"));
        QVERIFY(QDir(_dir.path()).mkpath("top/middle/folder"));
        QVERIFY(QDir(_dir.path()).mkpath("stays"));
        RecordingDelegate delegate;
        auto nearItem = watchedItem(write("parent/folder/near.plist"), &delegate);
        auto farItem = watchedItem(write("top/middle/folder/far.plist"), &delegate);
        auto keptItem = watchedItem(write("stays/kept.plist"), &delegate);

        // Renaming "folder" inside "parent" is seen through the watch on "parent", the parent of
        // the file's folder, so only nearItem is told.
        QVERIFY(QDir(_dir.filePath("parent")).rename("folder", "folder moved"));
        QTRY_COMPARE(delegate.notices.size(), 1);
        QCOMPARE(delegate.notices.first(), nearItem.get());

        // For far.plist, its folder and that folder's parent "middle" keep their names. Only "top"
        // moves, and nothing watches it, so no notice comes yet.
        QVERIFY(QDir(_dir.path()).rename("top", "top moved"));
        QTest::qWait(kSettleMs);
        QCOMPARE(delegate.notices.size(), 1);  // no watch that high up
        // The recheck returns the one listed file whose path no longer exists, and a notice for it
        // then reaches the delegate.
        const QList<PlistConversionInfoObject *> gone = SharedFileWatcher::instance().recheckListedFiles();
        QCOMPARE(gone, QList<PlistConversionInfoObject *>{farItem.get()});
        QTRY_COMPARE(delegate.notices.size(), 2);
        QCOMPARE(delegate.notices.last(), farItem.get());
        QVERIFY(!farItem->isWatching());

        // A second recheck finds nothing: farItem is no longer watched, and kept.plist still
        // exists at its path.
        QVERIFY(SharedFileWatcher::instance().recheckListedFiles().isEmpty());
        QTest::qWait(kSettleMs);
        QCOMPARE(delegate.notices.size(), 2);
        QVERIFY(keptItem->isWatching());
    }
};

// Runs under a QCoreApplication only, so qApp->thread() is the thread running the tests.
QTEST_GUILESS_MAIN(TestFileWatching)
#include "tst_file_watching.moc"

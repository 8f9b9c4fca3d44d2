// One file-system watcher for every listed item. It watches the folders that
// hold the listed files, not the files: QFileSystemWatcher checks every new
// path against all it watches, so watching 10,000 files one by one costs
// seconds, while they usually sit in a handful of folders. A change in a
// folder is checked with stat(2) for each listed file in it: nothing there
// means the file was moved, renamed or deleted, and its items are told; a
// different file there (a new inode) means an editor replaced it atomically,
// which is not a move, so the item stays.
//
// The folders above a listed file can move too. A folder's own watch does not
// report that it moved, so the parent of every watched folder is watched as
// well: a move of the file's folder is seen at once. For anything higher,
// every listed file is checked again when the application becomes active and
// when a run is about to start (recheckListedFiles), which costs one stat(2)
// per file instead of a watch on every ancestor.
#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <sys/types.h>

namespace corvane {

class PlistConversionInfoObject;

class SharedFileWatcher : public QObject {
    Q_OBJECT

public:
    // The watcher of the GUI thread, made on first use there.
    static SharedFileWatcher &instance();
    // The watcher if it has been made and still exists (the application may
    // already be gone when the last items are destroyed).
    static SharedFileWatcher *existingInstance();

    // Starts watching the item's file; false when there is nothing to watch
    // (not a local file, or nothing at its path).
    bool watch(PlistConversionInfoObject *item);
    void unwatch(PlistConversionInfoObject *item);

    // Checks every watched file now; the items of those that are gone are
    // told, as for a move seen by the watcher, and returned, so a caller
    // that cannot wait for the notices can drop them at once.
    QList<PlistConversionInfoObject *> recheckListedFiles();

private slots:
    // Connected by name: the engine does not link Qt GUI, where the signal is.
    void applicationStateChanged(Qt::ApplicationState state);

private:
    explicit SharedFileWatcher(QObject *parent = nullptr);
    static QPointer<SharedFileWatcher> &sharedPointer();
    void directoryChanged(const QString &directory);
    QList<PlistConversionInfoObject *> checkPath(const QString &path);
    void forgetPath(const QString &path);
    bool watchFolder(const QString &directory);
    void releaseFolder(const QString &directory);

    struct FileIdentity {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const FileIdentity &) const = default;
    };
    struct WatchedPath {
        FileIdentity identity;
        QList<QPointer<PlistConversionInfoObject>> items;
    };

    static bool identityOf(const QString &path, FileIdentity *identity);

    QFileSystemWatcher _watcher;
    QHash<QString, WatchedPath> _paths;
    // The listed paths in each watched folder.
    QHash<QString, QSet<QString>> _directories;
    // The watched folders in each parent folder that is watched for them.
    QHash<QString, QSet<QString>> _parents;
    // How many of the two roles each folder given to _watcher plays.
    QHash<QString, int> _folderUses;
};

}  // namespace corvane

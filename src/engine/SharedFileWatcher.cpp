#include "engine/SharedFileWatcher.h"

#include "engine/PlistConversionInfoObject.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sys/stat.h>

namespace corvane {

QPointer<SharedFileWatcher> &SharedFileWatcher::sharedPointer()
{
    static QPointer<SharedFileWatcher> shared;
    return shared;
}

SharedFileWatcher &SharedFileWatcher::instance()
{
    Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
    // Parented to the application so it goes away with it, before Qt's
    // internals it relies on.
    QPointer<SharedFileWatcher> &shared = sharedPointer();
    if (!shared)
        shared = new SharedFileWatcher(QCoreApplication::instance());
    return *shared;
}

SharedFileWatcher *SharedFileWatcher::existingInstance()
{
    return sharedPointer().data();
}

SharedFileWatcher::SharedFileWatcher(QObject *parent) : QObject(parent)
{
    connect(&_watcher, &QFileSystemWatcher::directoryChanged, this, &SharedFileWatcher::directoryChanged);
}

bool SharedFileWatcher::identityOf(const QString &path, FileIdentity *identity)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    *identity = FileIdentity{info.st_dev, info.st_ino};
    return true;
}

bool SharedFileWatcher::watch(PlistConversionInfoObject *item)
{
    const QUrl &url = item->plistFileURL();
    if (!url.isLocalFile())
        return false;
    const QString path = url.toLocalFile();
    auto existing = _paths.find(path);
    if (existing != _paths.end()) {
        existing->items.append(item);
        return true;
    }
    FileIdentity identity;
    if (!identityOf(path, &identity))
        return false;
    const QString directory = QFileInfo(path).absolutePath();
    auto folder = _directories.find(directory);
    if (folder == _directories.end()) {
        if (!_watcher.addPath(directory))
            return false;
        folder = _directories.insert(directory, {});
    }
    folder->insert(path);
    _paths.insert(path, WatchedPath{identity, {item}});
    return true;
}

void SharedFileWatcher::unwatch(PlistConversionInfoObject *item)
{
    const QString path = item->plistFileURL().toLocalFile();
    auto watched = _paths.find(path);
    if (watched == _paths.end())
        return;
    watched->items.removeIf([item](const QPointer<PlistConversionInfoObject> &listed) {
        return !listed || listed == item;
    });
    if (watched->items.isEmpty())
        forgetPath(path);
}

void SharedFileWatcher::forgetPath(const QString &path)
{
    _paths.remove(path);
    const QString directory = QFileInfo(path).absolutePath();
    auto folder = _directories.find(directory);
    if (folder == _directories.end())
        return;
    folder->remove(path);
    if (folder->isEmpty()) {
        _directories.erase(folder);
        _watcher.removePath(directory);
    }
}

void SharedFileWatcher::directoryChanged(const QString &directory)
{
    const auto folder = _directories.constFind(directory);
    if (folder == _directories.cend())
        return;
    // A copy: telling items can unlist them, which edits the set.
    const QSet<QString> paths = *folder;
    for (const QString &path : paths)
        checkPath(path);
    // A folder that was itself moved or deleted leaves Qt's watch list; one
    // that still holds listed files is watched again.
    const auto still = _directories.constFind(directory);
    if (still != _directories.cend() && !_watcher.directories().contains(directory))
        _watcher.addPath(directory);
}

void SharedFileWatcher::checkPath(const QString &path)
{
    auto watched = _paths.find(path);
    if (watched == _paths.end())
        return;

    FileIdentity now;
    if (identityOf(path, &now)) {
        // Still a file there: unchanged, or replaced by a new file (an
        // atomic save). Either way the item stays.
        watched->identity = now;
        return;
    }

    // Gone: moved, renamed or deleted. Each item hears of it once.
    const QList<QPointer<PlistConversionInfoObject>> items = watched->items;
    forgetPath(path);
    for (const QPointer<PlistConversionInfoObject> &item : items) {
        if (item)
            item->_fileWasMovedOrDeleted();
    }
}

}  // namespace corvane

#include "engine/SharedFileWatcher.h"

#include "engine/PlistConversionInfoObject.h"

#include <QCoreApplication>
#include <QFile>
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
    connect(&_watcher, &QFileSystemWatcher::fileChanged, this, &SharedFileWatcher::pathChanged);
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
    if (!identityOf(path, &identity) || !_watcher.addPath(path))
        return false;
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
    if (watched->items.isEmpty()) {
        _paths.erase(watched);
        _watcher.removePath(path);
    }
}

void SharedFileWatcher::pathChanged(const QString &path)
{
    auto watched = _paths.find(path);
    if (watched == _paths.end())
        return;

    FileIdentity now;
    if (identityOf(path, &now)) {
        // Still a file there: changed in place, or replaced by a new file
        // (an atomic save). Either way the item stays. The watch follows the
        // old file, so a replaced file is watched anew.
        if (!(now == watched->identity)) {
            watched->identity = now;
            _watcher.removePath(path);
            _watcher.addPath(path);
        } else if (!_watcher.files().contains(path)) {
            _watcher.addPath(path);
        }
        return;
    }

    // Gone: moved, renamed or deleted. Each item hears of it once.
    const QList<QPointer<PlistConversionInfoObject>> items = watched->items;
    _paths.erase(watched);
    _watcher.removePath(path);
    for (const QPointer<PlistConversionInfoObject> &item : items) {
        if (item)
            item->_fileWasMovedOrDeleted();
    }
}

}  // namespace corvane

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
    // Back in the application after a while: folders may have moved in the
    // meantime, anywhere above the listed files.
    QCoreApplication *application = QCoreApplication::instance();
    if (application && application->metaObject()->indexOfSignal("applicationStateChanged(Qt::ApplicationState)") >= 0)
        connect(application, SIGNAL(applicationStateChanged(Qt::ApplicationState)), this,
                SLOT(applicationStateChanged(Qt::ApplicationState)));
}

void SharedFileWatcher::applicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        recheckListedFiles();
}

QList<PlistConversionInfoObject *> SharedFileWatcher::recheckListedFiles()
{
    QList<PlistConversionInfoObject *> gone;
    const QList<QString> paths = _paths.keys();
    for (const QString &path : paths)
        gone += checkPath(path);
    return gone;
}

bool SharedFileWatcher::watchFolder(const QString &directory)
{
    int &uses = _folderUses[directory];
    if (uses == 0 && !_watcher.addPath(directory)) {
        _folderUses.remove(directory);
        return false;
    }
    ++uses;
    return true;
}

void SharedFileWatcher::releaseFolder(const QString &directory)
{
    const auto found = _folderUses.find(directory);
    if (found == _folderUses.end())
        return;
    if (--*found > 0)
        return;
    _folderUses.erase(found);
    _watcher.removePath(directory);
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
        if (!watchFolder(directory))
            return false;
        folder = _directories.insert(directory, {});
        // One level up too: the folder's own watch does not see it move.
        const QString parent = QFileInfo(directory).absolutePath();
        if (parent != directory && watchFolder(parent))
            _parents[parent].insert(directory);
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
    if (!folder->isEmpty())
        return;
    _directories.erase(folder);
    releaseFolder(directory);
    const QString parent = QFileInfo(directory).absolutePath();
    const auto children = _parents.find(parent);
    if (children != _parents.end() && children->remove(directory)) {
        if (children->isEmpty())
            _parents.erase(children);
        releaseFolder(parent);
    }
}

void SharedFileWatcher::directoryChanged(const QString &directory)
{
    // The listed files in the folder, and in the watched folders inside it
    // (one of them may have moved away, or the folder itself). A copy:
    // telling items can unlist them, which edits the sets.
    QSet<QString> paths = _directories.value(directory);
    const QSet<QString> children = _parents.value(directory);
    for (const QString &child : children)
        paths.unite(_directories.value(child));
    for (const QString &path : std::as_const(paths))
        checkPath(path);
    // A folder that was itself moved or deleted leaves Qt's watch list; one
    // that is still needed is watched again.
    if (_folderUses.contains(directory) && !_watcher.directories().contains(directory))
        _watcher.addPath(directory);
}

QList<PlistConversionInfoObject *> SharedFileWatcher::checkPath(const QString &path)
{
    auto watched = _paths.find(path);
    if (watched == _paths.end())
        return {};

    FileIdentity now;
    if (identityOf(path, &now)) {
        // Still a file there: unchanged, or replaced by a new file (an
        // atomic save). Either way the item stays.
        watched->identity = now;
        return {};
    }

    // Gone: moved, renamed or deleted. Each item hears of it once.
    const QList<QPointer<PlistConversionInfoObject>> items = watched->items;
    forgetPath(path);
    QList<PlistConversionInfoObject *> told;
    for (const QPointer<PlistConversionInfoObject> &item : items) {
        if (item) {
            item->_fileWasMovedOrDeleted();
            told.append(item);
        }
    }
    return told;
}

}  // namespace corvane

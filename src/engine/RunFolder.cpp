/*
 * Opens a run folder as a directory descriptor, can mark it by creating a lock file under a
 * temporary name, locking it and renaming it into place, and makes subfolders relative to that
 * descriptor. Each RunFolder owns its folder and lock descriptors and closes them when destroyed,
 * which also releases the lock.
 */
#include "engine/RunFolder.h"

#include "engine/ExportNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace corvane {

std::shared_ptr<RunFolder> RunFolder::open(const QString &path, bool markAsLiveRun)
{
    int descriptor = -1;
    do {
        // O_DIRECTORY refuses anything but a folder and O_NOFOLLOW refuses a symbolic link as the
        // last component; an interrupted open is retried.
        descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return nullptr;
    std::shared_ptr<RunFolder> folder(new RunFolder(path, descriptor));
    if (markAsLiveRun)
        folder->mark();
    return folder;
}

RunFolder::RunFolder(QString path, int descriptor) : _path(std::move(path)), _descriptor(descriptor) {}

RunFolder::~RunFolder()
{
    if (_lock >= 0)
        ::close(_lock);
    if (_descriptor >= 0)
        ::close(_descriptor);
}

void RunFolder::mark()
{
    // Locked under another name first, then renamed into place: the marker
    // is never to be seen unlocked while this process lives.
    static const QByteArray pending = QFile::encodeName(markerName + QStringLiteral(".new"));
    // O_EXCL fails on a leftover pending file, and the folder then stays unmarked.
    const int lock = ::openat(_descriptor, pending.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0)
        return;
    // On any failure the pending file is removed, so no unlocked marker is left behind.
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0
        || ::renameat(_descriptor, pending.constData(), _descriptor, QFile::encodeName(markerName).constData()) != 0) {
        ::unlinkat(_descriptor, pending.constData(), 0);
        ::close(lock);
        return;
    }
    // Keeping this descriptor open keeps the flock held until the destructor closes it.
    _lock = lock;
}

std::optional<QString> RunFolder::makeSubfolder(Error *error) const
{
    const QString name = ExportNames::globallyUniqueString();
    if (::mkdirat(_descriptor, QFile::encodeName(name).constData(), 0700) == 0)
        return name;
    // errno is saved before the path and message are built, since those calls may change it.
    const int failure = errno;
    if (error) {
        const QString path = QDir(_path).filePath(name);
        *error = Error::posixError(failure,
                                   QCoreApplication::translate("FileManagerCorvaneExtension",
                                                               "Could not create the folder “%1”: %2.")
                                       .arg(path, QString::fromLocal8Bit(std::strerror(failure))),
                                   QUrl::fromLocalFile(path));
    }
    return std::nullopt;
}

}  // namespace corvane

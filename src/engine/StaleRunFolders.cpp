/*
 * Removes the folders that ended runs left directly inside one parent folder, working only through
 * descriptors. Each entry must be a directory owned by the real user, and it must still be that
 * same directory once opened without following links. It must also hold a regular marker file
 * owned by the same user. If an exclusive non-blocking flock on the marker succeeds, no living
 * process holds it, so the folder's contents are deleted depth-first and then the folder itself.
 * The count of removed folders is returned.
 */
#include "engine/StaleRunFolders.h"

#include "engine/RunFolder.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace corvane::StaleRunFolders {

namespace {

struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

QByteArrayList entriesOf(int directory)
{
    QByteArrayList names;
    // The listing works on a duplicate because closedir closes the descriptor that fdopendir took;
    // the caller's descriptor stays open. rewinddir is needed because the duplicate shares the
    // original's read offset.
    const int listing = ::dup(directory);
    if (listing < 0)
        return names;
    DIR *stream = ::fdopendir(listing);
    if (!stream) {
        ::close(listing);
        return names;
    }
    ::rewinddir(stream);
    while (const dirent *entry = ::readdir(stream)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(stream);
    return names;
}

int openDirectoryAt(int parent, const char *name)
{
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
}

// Everything inside `directory`, through handles only: a symbolic link is
// removed as a link, never followed.
void removeContents(int directory)
{
    for (const QByteArray &name : entriesOf(directory)) {
        // With flag 0, unlinkat removes anything but a directory. A directory fails with EISDIR on
        // Linux or EPERM elsewhere, and only those two cases descend; any other failure skips the
        // entry.
        if (::unlinkat(directory, name.constData(), 0) == 0)
            continue;
        if (errno != EISDIR && errno != EPERM)
            continue;
        const Descriptor inner{openDirectoryAt(directory, name.constData())};
        if (inner.fd < 0)
            continue;
        removeContents(inner.fd);
        ::unlinkat(directory, name.constData(), AT_REMOVEDIR);
    }
}

bool isOwnDirectory(const struct stat &info) { return S_ISDIR(info.st_mode) && info.st_uid == ::getuid(); }

bool removeIfEnded(int parent, const QByteArray &name)
{
    struct stat seen {};
    // AT_SYMLINK_NOFOLLOW makes a link report as a link, so it fails isOwnDirectory and is never
    // entered.
    if (::fstatat(parent, name.constData(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !isOwnDirectory(seen))
        return false;
    const Descriptor folder{openDirectoryAt(parent, name.constData())};
    struct stat opened {};
    // If the name was swapped between the fstatat and the open, the device and inode differ and
    // nothing is touched.
    if (folder.fd < 0 || ::fstat(folder.fd, &opened) != 0 || !isOwnDirectory(opened) || opened.st_dev != seen.st_dev
        || opened.st_ino != seen.st_ino)
        return false;

    const Descriptor marker{::openat(folder.fd, QFile::encodeName(RunFolder::markerName).constData(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    struct stat markerInfo {};
    if (marker.fd < 0 || ::fstat(marker.fd, &markerInfo) != 0 || !S_ISREG(markerInfo.st_mode)
        || markerInfo.st_uid != ::getuid())
        return false;
    // Held by a living owner: its run goes on.
    if (::flock(marker.fd, LOCK_EX | LOCK_NB) != 0)
        return false;
    removeContents(folder.fd);
    // This fails if removeContents could not empty the folder, and such a folder is not counted.
    return ::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0;
}

}  // namespace

int removeFoldersOfEndedRuns(const QString &parentPath)
{
    const Descriptor parent{::open(QFile::encodeName(parentPath).constData(),
                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK)};
    if (parent.fd < 0)
        return 0;
    int removed = 0;
    for (const QByteArray &name : entriesOf(parent.fd)) {
        if (removeIfEnded(parent.fd, name))
            ++removed;
    }
    return removed;
}

int removeFoldersOfEndedRuns()
{
    const QString parent = QDir::tempPath();
    return parent.isEmpty() ? 0 : removeFoldersOfEndedRuns(parent);
}

}  // namespace corvane::StaleRunFolders

/*
 * Makes the run's directories with mkdir(2) at mode 0700 and turns each failure into a POSIX error
 * that carries the errno text and the folder's URL. The parent-less entry point picks the parent
 * from Qt's temporary path, falling back to TMPDIR or /tmp. It then hands over to the variant that
 * takes a name generator and retries once on a name clash. The subdirectory helper first makes
 * missing parents recursively, then requires the new directory itself to be new.
 */
#include "engine/FileManagerCorvaneExtension.h"

#include "engine/ExportNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace corvane::FileManagerCorvaneExtension {

namespace {

Error directoryCreationError(int errnoValue, const QString &path)
{
    return Error::posixError(errnoValue,
                             QCoreApplication::translate("FileManagerCorvaneExtension",
                                                         "Could not create the folder “%1”: %2.")
                                 .arg(path, QString::fromLocal8Bit(std::strerror(errnoValue))),
                             QUrl::fromLocalFile(path));
}

// mkdir(2) without creating parents; 0 or the errno value.
int makeDirectory(const QString &path)
{
    // Mode 0700 keeps the run's folders to their owner; the process umask can only take bits away
    // from it.
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 ? 0 : errno;
}

// mkdir -p: 0 when the directory exists afterwards, or the errno value.
int makePath(const QString &path)
{
    const int failure = makeDirectory(path);
    if (failure == 0)
        return 0;
    // An existing path counts as made only when it is a directory; a file of that name gives
    // ENOTDIR.
    if (failure == EEXIST)
        return QFileInfo(path).isDir() ? 0 : ENOTDIR;
    // Only a missing parent (ENOENT) is worth recursing on; anything else, such as EACCES, is
    // final.
    if (failure != ENOENT)
        return failure;
    const QString parent = QFileInfo(path).path();
    // QFileInfo::path() of "/" is "/" itself, so the recursion stops at the root instead of
    // looping.
    if (parent == path)
        return failure;
    if (const int parentFailure = makePath(parent); parentFailure != 0)
        return parentFailure;
    // Once the parents exist the directory is tried again; an EEXIST now is returned as it is.
    return makeDirectory(path);
}

}  // namespace

std::optional<QUrl> cv_createTemporaryDirectoryError(const QString &parent,
                                                     const std::function<QString()> &uniqueName, Error *error)
{
    QString path = QDir(parent).filePath(uniqueName());
    int failure = makeDirectory(path);
    // Only EEXIST earns the second name, and only once. A second clash or any other errno is
    // reported against the last path tried.
    if (failure == EEXIST) {
        path = QDir(parent).filePath(uniqueName());
        failure = makeDirectory(path);
    }
    if (failure != 0) {
        if (error)
            *error = directoryCreationError(failure, path);
        return std::nullopt;
    }
    return QUrl::fromLocalFile(path);
}

std::optional<QUrl> cv_createTemporaryDirectoryError(Error *error)
{
    // QDir::tempPath() is empty when TMPDIR names a missing folder; creating
    // the directory there must then fail, not land in the working directory.
    QString parent = QDir::tempPath();
    if (parent.isEmpty())
        parent = qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp"));
    return cv_createTemporaryDirectoryError(parent, &ExportNames::globallyUniqueString, error);
}

std::optional<QUrl> cv_CreateDirectoryInsideDirectoryWithRandomName(const QUrl &directory, Error *error)
{
    const QString parent = directory.toLocalFile();
    const QString path = QDir(parent).filePath(ExportNames::globallyUniqueString());
    // Missing parents are made; the new directory itself must be new.
    int failure = makePath(parent);
    if (failure == 0)
        failure = makeDirectory(path);
    if (failure != 0) {
        if (error)
            *error = directoryCreationError(failure, path);
        return std::nullopt;
    }
    return QUrl::fromLocalFile(path);
}

}  // namespace corvane::FileManagerCorvaneExtension

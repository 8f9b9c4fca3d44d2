/*
 * Creates the folder with a single mkdir call, mode 0777 filtered by the process umask. A failure
 * becomes an Error that carries errno, a message naming the folder and its parent folder, and the
 * requested URL.
 */
#include "NewDirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace corvane::NewDirectory {

std::optional<Error> createNewDirectory(const QUrl &directory) {
    const QString path = directory.toLocalFile();
    // A plain mkdir, so an existing item or a missing parent fails instead of being reused or
    // created.
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
        return std::nullopt;
    // errno is saved at once, before later calls can change it.
    const int failure = errno;
    const QFileInfo info(path);
    // EEXIST gets its own wording; any other error uses the system's text for that code.
    const QString reason = failure == EEXIST ? QCoreApplication::translate("NewDirectory", "an item with that name already exists there.")
                                             : QString::fromLocal8Bit(std::strerror(failure)) + QLatin1Char('.');
    return Error::posixError(failure,
                             QCoreApplication::translate("NewDirectory", "Could not create the folder “%1” in “%2”: %3")
                                 .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath()), reason),
                             directory);
}

} // namespace corvane::NewDirectory

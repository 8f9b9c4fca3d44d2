#include "engine/FileTransfers.h"

#include "engine/PathExtension.h"
#include "engine/RegularFileForReading.h"

#include <QCoreApplication>
#include <QFile>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace corvane::FileTransfers {

namespace {

QString reason(int errnoValue)
{
    return QString::fromLocal8Bit(std::strerror(errnoValue));
}

// The translation context of the messages below.
struct Messages {
    Q_DECLARE_TR_FUNCTIONS(FileTransfers)
};

void setError(Error *error, int errnoValue, const QString &description, const QUrl &url)
{
    if (error)
        *error = Error::posixError(errnoValue, description, url);
}

// Closes a descriptor on every path out of a function.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The kernel copies page to page without passing the bytes through here:
// half the copying of read and write, and on file systems that share
// extents (Btrfs, XFS) no copying at all. Ends at the end of the source, on
// an error (returned), or where the kernel declines, leaving the offsets
// where it stopped for the read and write loop.
int copyContentsInKernel(int from, int to)
{
#if defined(__linux__)
    for (;;) {
        const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, std::size_t(1) << 30, 0);
        if (copied > 0)
            continue;
        if (copied == 0)
            return 0;
        if (errno == EINTR)
            continue;
        // Not between these files (another file system on an old kernel,
        // a special file), or not allowed in this sandbox (a seccomp policy
        // answering EPERM; the target is our own new file): the loop below
        // does it.
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF ||
            errno == EPERM)
            return 0;
        return errno;
    }
#else
    (void)from;
    (void)to;
    return 0;
#endif
}

int copyContents(int from, int to)
{
    // What the kernel copies comes first; the loop then reads on from where
    // it stopped (a file that reports no size, as in /proc, is read to its end
    // here whatever the kernel made of it).
    if (const int failure = copyContentsInKernel(from, to))
        return failure;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(to, buffer + written, size_t(got - written));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            written += put;
        }
    }
}

// rename(2) that refuses to replace an existing destination.
int renameWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
#if defined(Q_OS_MACOS)
    if (::renamex_np(from.constData(), to.constData(), RENAME_EXCL) == 0)
        return 0;
#else
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
#endif
    const int failure = errno;
    if (failure != EINVAL && failure != ENOSYS && failure != ENOTSUP)
        return failure;
    // A file system without the no-replace rename: a hard link fails on an
    // existing name just the same.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

// How a copy sets the new file's permission bits.
enum class CopiedPermissions {
    // The source's less the umask, plus owner read and write (a working copy).
    WorkingCopy,
    // Exactly the source's (a file moved to another file system).
    Kept,
};

bool copyFileWithPermissions(const QUrl &source, const QUrl &destination, Error *error, CopiedPermissions kind,
                             unsigned *permissions);

}  // namespace

bool copyFile(const QUrl &source, const QUrl &destination, Error *error, unsigned *permissions)
{
    return copyFileWithPermissions(source, destination, error, CopiedPermissions::WorkingCopy, permissions);
}

bool setPermissions(const QString &path, unsigned permissions)
{
    FileDescriptor file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0)
        return false;
    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        return false;
    if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return false;
    }
    return (info.st_mode & 07777) == (permissions & 0777) || ::fchmod(file.fd, mode_t(permissions & 0777)) == 0;
}

namespace {

bool copyFileWithPermissions(const QUrl &source, const QUrl &destination, Error *error, CopiedPermissions kind,
                             unsigned *permissions)
{
    const QString sourcePath = source.toLocalFile();
    const QString destinationPath = destination.toLocalFile();
    const QString destinationName = lastPathComponent(destinationPath);

    // A NUL (a file URL's "%00") would end the path early where the system
    // reads it, and another file would be copied.
    if (sourcePath.contains(QChar(0)) || destinationPath.contains(QChar(0))) {
        setError(error, EINVAL, Messages::tr("Could not copy “%1”: %2.").arg(sourcePath, reason(EINVAL)), source);
        return false;
    }

    // Checked before anything is read: a named pipe would hold the run for
    // good, a device such as /dev/zero would fill the disk.
    const RegularFileForReading in(sourcePath);
    if (in.isNotRegularFile()) {
        setError(error, in.errorNumber(), Messages::tr("Could not copy “%1”: it is not a regular file.").arg(sourcePath), source);
        return false;
    }
    if (!in.isOpen()) {
        const int failure = in.errorNumber();
        setError(error, failure, Messages::tr("Could not copy “%1”: %2.").arg(sourcePath, reason(failure)), source);
        return false;
    }
    const struct stat &info = in.status();

    const QByteArray target = QFile::encodeName(destinationPath);
    // Created with the source's bits, so the kernel takes the umask off them
    // (a 0600 source never makes a file others can read, even for a moment).
    const mode_t sourceBits = info.st_mode & 0777;
    FileDescriptor out{::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, sourceBits)};
    if (out.fd < 0) {
        const int failure = errno;
        const QString description = failure == EEXIST
            ? Messages::tr("Could not copy “%1” to “%2”: an item with that name already exists.").arg(sourcePath, destinationName)
            : Messages::tr("Could not copy “%1” to “%2”: %3.").arg(sourcePath, destinationName, reason(failure));
        setError(error, failure, description, source);
        return false;
    }

    int failure = 0;
    struct stat created {};
    if (::fstat(out.fd, &created) != 0)
        failure = errno;
    const mode_t createdBits = created.st_mode & 0777;
    if (failure == 0 && permissions)
        *permissions = createdBits;
    const mode_t wanted = kind == CopiedPermissions::Kept ? sourceBits : (createdBits | S_IRUSR | S_IWUSR);
    if (failure == 0 && wanted != createdBits && ::fchmod(out.fd, wanted) != 0)
        failure = errno;
    if (failure == 0)
        failure = copyContents(in.descriptor(), out.fd);
    // close(2) reports what a network file system deferred.
    if (::close(std::exchange(out.fd, -1)) != 0 && failure == 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(target.constData());
        setError(error, failure, Messages::tr("Could not copy “%1” to “%2”: %3.").arg(sourcePath, destinationName, reason(failure)),
                 source);
        return false;
    }
    return true;
}

}  // namespace

bool moveFileWithoutOverwriting(const QUrl &source, const QUrl &destination, Error *error)
{
    const QString sourcePath = source.toLocalFile();
    const QString destinationPath = destination.toLocalFile();
    if (sourcePath.contains(QChar(0)) || destinationPath.contains(QChar(0))) {
        setError(error, EINVAL,
                 Messages::tr("Could not move “%1” to “%2”: %3.").arg(lastPathComponent(sourcePath), destinationPath, reason(EINVAL)),
                 source);
        return false;
    }
    const int failure = renameWithoutReplacing(QFile::encodeName(sourcePath), QFile::encodeName(destinationPath));
    if (failure == 0)
        return true;
    if (failure == EXDEV || failure == EPERM) {
        // Another file system (or one without hard links): copy, then remove.
        if (!copyFileWithPermissions(source, destination, error, CopiedPermissions::Kept, nullptr))
            return false;
        ::unlink(QFile::encodeName(sourcePath).constData());
        return true;
    }
    const QString description = failure == EEXIST
        ? Messages::tr("Could not move “%1” to “%2”: an item with that name already exists.").arg(lastPathComponent(sourcePath), destinationPath)
        : Messages::tr("Could not move “%1” to “%2”: %3.").arg(lastPathComponent(sourcePath), destinationPath, reason(failure));
    setError(error, failure, description, source);
    return false;
}

}  // namespace corvane::FileTransfers

/*
 * The constructor checks before it opens: it pins the path with O_PATH where that exists, refuses
 * anything but a regular file, opens for reading through the descriptor directory or else by name,
 * and checks the opened descriptor once more before keeping it. refuseUnlessRegular records every
 * refusal in the same fields, and readAll then reads from the kept descriptor in bounded chunks.
 * Both test settings live in function-local statics, so every instance and thread shares them.
 */
#include "engine/RegularFileForReading.h"

#include <QFile>

#include <functional>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace corvane {

namespace {

// One hook for the whole process; the constructor calls it only when it is set.
std::function<void()> &betweenCheckAndOpen()
{
    static std::function<void()> hook;
    return hook;
}

QByteArray &descriptorDirectory()
{
    static QByteArray directory = QByteArrayLiteral("/proc/self/fd");
    return directory;
}

// O_NONBLOCK makes opening a named pipe return at once rather than wait for a writer; O_CLOEXEC
// keeps the descriptor out of launched tools.
constexpr int kReadingFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

}  // namespace

void RegularFileForReading::setBetweenCheckAndOpenForTesting(std::function<void()> hook)
{
    betweenCheckAndOpen() = std::move(hook);
}

void RegularFileForReading::setDescriptorDirectoryForTesting(const QByteArray &directory)
{
    // An empty directory restores the real /proc/self/fd, so a test can undo its change.
    descriptorDirectory() = directory.isEmpty() ? QByteArrayLiteral("/proc/self/fd") : directory;
}

RegularFileForReading::RegularFileForReading(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    int pinned = -1;
#if defined(O_PATH)
    // The inode itself, not opened for anything: its kind can be checked
    // without a device's open or a pipe's wait.
    pinned = ::open(name.constData(), O_PATH | O_CLOEXEC);
    if (pinned < 0) {
        _errorNumber = errno;
        return;
    }
    if (::fstat(pinned, &before) != 0) {
        _errorNumber = errno;
        ::close(pinned);
        return;
    }
#else
    if (::stat(name.constData(), &before) != 0) {
        _errorNumber = errno;
        return;
    }
#endif
    // Without O_PATH, pinned is still -1 here and nothing is closed.
    if (refuseUnlessRegular(before)) {
        if (pinned >= 0)
            ::close(pinned);
        return;
    }
    if (betweenCheckAndOpen())
        betweenCheckAndOpen()();
    // pinned is closed just after, whether or not this open succeeded: the reading descriptor does
    // not depend on it.
    const int descriptor = openForReading(name, pinned);
    if (pinned >= 0)
        ::close(pinned);
    if (descriptor < 0)
        return;
    struct stat opened {};
    if (::fstat(descriptor, &opened) != 0) {
        _errorNumber = errno;
        ::close(descriptor);
        return;
    }
    // On the by-name path this catches a swap: what was opened may not be what stat saw.
    if (refuseUnlessRegular(opened)) {
        ::close(descriptor);
        return;
    }
    // Reads of a regular file never wait anyway; the flag goes so that no
    // reader mistakes a short read for the end.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags != -1)
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    _descriptor = descriptor;
    _status = opened;
}

int RegularFileForReading::openForReading(const QByteArray &name, int pinned)
{
    if (pinned >= 0) {
        // For example, pinned 7 gives "/proc/self/fd/7".
        const QByteArray viaProc = descriptorDirectory() + '/' + QByteArray::number(pinned);
        const int descriptor = ::open(viaProc.constData(), kReadingFlags);
        if (descriptor >= 0)
            return descriptor;
        // ENOENT: no /proc here (the name of a removed file still opens
        // through it). Anything else is the file's own answer.
        if (errno != ENOENT || QFile::exists(QFile::decodeName(descriptorDirectory()))) {
            // Falls through to opening by name only when the error is ENOENT and the descriptor
            // directory itself is missing.
            _errorNumber = errno;
            return -1;
        }
    }
    const int descriptor = ::open(name.constData(), kReadingFlags);
    if (descriptor < 0)
        _errorNumber = errno;
    return descriptor;
}

RegularFileForReading::~RegularFileForReading()
{
    if (_descriptor >= 0)
        ::close(_descriptor);
}

bool RegularFileForReading::refuseUnlessRegular(const struct stat &status)
{
    if (S_ISREG(status.st_mode))
        return false;
    _notRegularFile = true;
    _status = status;
    // A folder reports EISDIR; pipes, devices and sockets report EINVAL.
    _errorNumber = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    return true;
}

bool RegularFileForReading::readAll(QByteArray *bytes, qint64 limit, const std::function<bool()> &isCanceled)
{
    bytes->clear();
    if (_descriptor < 0)
        return false;
    // Asking for one byte past the limit shows the caller the file is larger: limit 100 on a
    // 500-byte file reads 101 bytes. At the qint64 maximum the limit is kept as is, so the
    // addition cannot overflow.
    const qint64 wanted = limit < std::numeric_limits<qint64>::max() ? limit + 1 : limit;
    // The size is a hint: the file may grow or shrink while it is read.
    bytes->reserve(qsizetype(std::min<qint64>(_status.st_size, wanted)) + 1);
    for (;;) {
        // At most 1 MiB per read, so cancellation is asked once per megabyte: wanting 3,000,000
        // bytes reads 1,048,576, 1,048,576, then 902,848.
        const qint64 room = std::min<qint64>(wanted - bytes->size(), qint64(1) << 20);
        if (room <= 0)
            return true;
        if (isCanceled && isCanceled()) {
            _errorNumber = ECANCELED;
            return false;
        }
        const qsizetype used = bytes->size();
        // The buffer grows before the read and shrinks back to what arrived, so its size never
        // counts unread bytes.
        bytes->resize(used + qsizetype(room));
        const ssize_t got = ::read(_descriptor, bytes->data() + used, size_t(room));
        if (got < 0) {
            bytes->resize(used);
            // An interrupted read is retried with nothing lost.
            if (errno == EINTR)
                continue;
            _errorNumber = errno;
            return false;
        }
        bytes->resize(used + got);
        // Zero bytes means end of file: success with whatever was read.
        if (got == 0)
            return true;
    }
}

}  // namespace corvane

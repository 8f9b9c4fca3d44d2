#include "engine/RegularFileForReading.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace corvane {

RegularFileForReading::RegularFileForReading(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    if (::stat(name.constData(), &before) != 0) {
        _errorNumber = errno;
        return;
    }
    if (refuseUnlessRegular(before))
        return;
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        _errorNumber = errno;
        return;
    }
    struct stat opened {};
    if (::fstat(descriptor, &opened) != 0) {
        _errorNumber = errno;
        ::close(descriptor);
        return;
    }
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
    _errorNumber = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    return true;
}

bool RegularFileForReading::readAll(QByteArray *bytes, qint64 limit)
{
    bytes->clear();
    if (_descriptor < 0)
        return false;
    const qint64 wanted = limit < std::numeric_limits<qint64>::max() ? limit + 1 : limit;
    // The size is a hint: the file may grow or shrink while it is read.
    bytes->reserve(qsizetype(std::min<qint64>(_status.st_size, wanted)) + 1);
    for (;;) {
        const qint64 room = std::min<qint64>(wanted - bytes->size(), qint64(1) << 20);
        if (room <= 0)
            return true;
        const qsizetype used = bytes->size();
        bytes->resize(used + qsizetype(room));
        const ssize_t got = ::read(_descriptor, bytes->data() + used, size_t(room));
        if (got < 0) {
            bytes->resize(used);
            if (errno == EINTR)
                continue;
            _errorNumber = errno;
            return false;
        }
        bytes->resize(used + got);
        if (got == 0)
            return true;
    }
}

}  // namespace corvane

#include "engine/NewOutputFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace corvane {

NewOutputFile::NewOutputFile(const QString &path) : _path(path)
{
    const QByteArray encoded = QFile::encodeName(path);
    do {
        _descriptor = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (_descriptor < 0 && errno == EINTR);
    if (_descriptor < 0)
        _errorNumber = errno;
}

NewOutputFile::~NewOutputFile()
{
    discard();
}

bool NewOutputFile::write(std::string_view bytes)
{
    if (_descriptor < 0 || _errorNumber != 0)
        return false;
    while (!bytes.empty()) {
        const ssize_t written = ::write(_descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            _errorNumber = errno;
            return false;
        }
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

bool NewOutputFile::finish()
{
    if (_descriptor < 0 || _errorNumber != 0) {
        discard();
        return false;
    }
    // close(2) reports what a network or quota-limited file system deferred;
    // it is not retried on EINTR (the descriptor is gone either way).
    const int closed = ::close(_descriptor);
    _descriptor = -1;
    if (closed != 0 && errno != EINTR) {
        _errorNumber = errno;
        ::unlink(QFile::encodeName(_path).constData());
        return false;
    }
    return true;
}

void NewOutputFile::discard()
{
    if (_descriptor < 0)
        return;
    ::close(_descriptor);
    _descriptor = -1;
    ::unlink(QFile::encodeName(_path).constData());
}

}  // namespace corvane

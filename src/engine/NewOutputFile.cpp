/*
 * Holds one POSIX descriptor opened with openat, relative to a folder descriptor or, for a plain
 * path, to the current directory through AT_FDCWD. A failed open or write stores errno, after
 * which write and finish refuse. finish keeps the file only when close succeeds. The destructor's
 * discard removes the name whenever a descriptor is still open.
 */
#include "engine/NewOutputFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace corvane {

NewOutputFile::NewOutputFile(const QString &path) : _directory(AT_FDCWD), _name(path)
{
    create(path);
}

NewOutputFile::NewOutputFile(int directory, const QString &name) : _directory(directory), _name(name)
{
    create(name);
}

void NewOutputFile::create(const QString &name)
{
    const QByteArray encoded = QFile::encodeName(name);
    do {
        // O_EXCL with O_NOFOLLOW fails on any existing name, a symlink included; an interrupted
        // open is retried.
        _descriptor = ::openat(_directory, encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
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
        // A short write is followed by another for the rest: 10 of 30 bytes written leaves 20.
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
    // Cleared at once, so the destructor's discard leaves a finished file in place.
    _descriptor = -1;
    if (closed != 0 && errno != EINTR) {
        _errorNumber = errno;
        ::unlinkat(_directory, QFile::encodeName(_name).constData(), 0);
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
    ::unlinkat(_directory, QFile::encodeName(_name).constData(), 0);
}

}  // namespace corvane

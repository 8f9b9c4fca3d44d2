// Opening a file for reading without ever blocking on it or reading it
// endlessly. A path can name a named pipe (opening it waits for a writer that
// may never come), a device (/dev/zero never ends) or a folder; all of them
// are refused here. The kind is checked with stat(2) before opening, so a
// device is never opened, and again with fstat(2) on the descriptor that is
// then read, so a file swapped for a pipe between the two checks is refused
// too. The open itself does not wait (O_NONBLOCK), whatever the path names.
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

namespace corvane {

class RegularFileForReading {
public:
    explicit RegularFileForReading(const QString &path);
    ~RegularFileForReading();
    RegularFileForReading(const RegularFileForReading &) = delete;
    RegularFileForReading &operator=(const RegularFileForReading &) = delete;

    bool isOpen() const { return _descriptor >= 0; }
    // The open descriptor (blocking reads again), or -1.
    int descriptor() const { return _descriptor; }
    // When not open: true if the path names something other than a regular
    // file (folder, pipe, device, socket); otherwise errorNumber() says why.
    bool isNotRegularFile() const { return _notRegularFile; }
    bool isFolder() const { return _notRegularFile && S_ISDIR(_status.st_mode); }
    int errorNumber() const { return _errorNumber; }
    // The status of the open file.
    const struct stat &status() const { return _status; }

    // Reads the rest of the file, at most `limit` bytes (one more tells the
    // caller it is larger). False on a read error, with errorNumber() set.
    bool readAll(QByteArray *bytes, qint64 limit);

private:
    bool refuseUnlessRegular(const struct stat &status);

    int _descriptor = -1;
    int _errorNumber = 0;
    bool _notRegularFile = false;
    struct stat _status {};
};

}  // namespace corvane

// Opening a file for reading without ever blocking on it or reading it
// endlessly. A path can name a named pipe (opening it waits for a writer that
// may never come), a device (/dev/zero never ends) or a folder; all of them
// are refused here.
//
// On Linux with /proc, the path is first opened with O_PATH, which reaches
// the inode without opening what it is (no device's open routine runs, no
// pipe waits); its kind is checked on that descriptor, and the very inode
// checked is then opened for reading through /proc/self/fd. So a device is
// never opened, even when the path is swapped for one in between: the swap
// changes the name, not the inode already held.
//
// Without O_PATH or without /proc (macOS, a chroot, a minimal container):
// the kind is checked with stat(2), the path is opened with O_NONBLOCK and
// checked again with fstat(2) before anything is read. Then a pipe is never
// waited for and nothing but a regular file is ever read, but a device
// swapped in between the two checks is opened (and closed unread).
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

#include <functional>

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
    // isCanceled, when given, is asked before each megabyte: once it says
    // yes, the read stops and fails with ECANCELED.
    bool readAll(QByteArray *bytes, qint64 limit, const std::function<bool()> &isCanceled = {});

    // Tests: `hook` runs after the kind is checked and before the file is
    // opened for reading; `descriptorDirectory` stands for /proc/self/fd
    // (a missing one acts as a system without /proc). Empty: none / the real one.
    static void setBetweenCheckAndOpenForTesting(std::function<void()> hook);
    static void setDescriptorDirectoryForTesting(const QByteArray &descriptorDirectory);

private:
    bool refuseUnlessRegular(const struct stat &status);
    // Opens `name` for reading (or, with `pinned` >= 0, the inode it holds,
    // through /proc); -1 with _errorNumber set on failure.
    int openForReading(const QByteArray &name, int pinned);

    int _descriptor = -1;
    int _errorNumber = 0;
    bool _notRegularFile = false;
    struct stat _status {};
};

}  // namespace corvane

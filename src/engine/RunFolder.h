// A conversion run's private folder, held open from the moment it is made.
// What the run creates in it (the CSV results' subfolders and files) is
// created relative to this handle, never by path: once the folder has been
// removed (a stop, a quit), nothing the run still writes can bring it back.
//
// The folder carries Corvane's marker, a lock file that this process holds
// with flock(2) for as long as the folder exists. A folder whose marker can
// be locked by someone else has lost its owner (killed, out of memory, power
// lost), and StaleRunFolders removes it at the next start.
#pragma once

#include "engine/Error.h"

#include <QString>

#include <memory>
#include <optional>

namespace corvane {

class RunFolder {
public:
    // The marker's name inside a run folder. Working copies always end in
    // "plist" or "csv", so it never meets one.
    static inline const QString markerName = QStringLiteral(".corvane-run.lock");

    // Opens the folder at `path`, and with `markAsLiveRun` (a run's own new
    // folder) marks it as a live run's. Null (with errno set) when the folder
    // cannot be opened; a folder that cannot be marked still works, it is
    // only not swept should this process die.
    static std::shared_ptr<RunFolder> open(const QString &path, bool markAsLiveRun);
    ~RunFolder();
    RunFolder(const RunFolder &) = delete;
    RunFolder &operator=(const RunFolder &) = delete;

    const QString &path() const { return _path; }
    // The folder's handle, for the *at() calls.
    int descriptor() const { return _descriptor; }
    bool isMarked() const { return _lock >= 0; }

    // A new subfolder with a unique name; its name, or nothing (with the
    // error) when it cannot be made, as when the folder has been removed.
    std::optional<QString> makeSubfolder(Error *error = nullptr) const;

private:
    RunFolder(QString path, int descriptor);
    void mark();

    QString _path;
    int _descriptor = -1;
    int _lock = -1;
};

}  // namespace corvane

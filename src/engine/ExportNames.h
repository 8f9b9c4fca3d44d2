// The export name a newly listed file starts with, and which names are safe
// to use at all. Shared by the main window's list and corvane-convert, so a
// file gets the same name whichever front end queues it.
#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace corvane::ExportNames {

// The URL's last path component without its last extension: Info.plist gives
// Info, a.b.plist gives a.b, README gives README. nullopt when the URL has no
// last path component.
std::optional<QString> baseNameForExport(const QUrl &url);

// A fresh globally unique string, different on every call.
QString globallyUniqueString();

// The export name for a file being added: its base name, unless that is
// missing or already among `existingNames` (exact, case-sensitive match);
// then the base name (or "") followed directly by a fresh unique string.
// `existingNames` are the names of the items listed before the current add.
QString exportNameForNewItem(const QUrl &url, const QSet<QString> &existingNames);

// Why an export name cannot be used, or nullopt when it can. The name becomes
// a path component inside the run's temporary folder, so "/" or NUL inside
// it, or the names "." and "..", would let a file land outside that folder.
std::optional<QString> whyExportNameIsUnsafe(const QString &name);

}  // namespace corvane::ExportNames

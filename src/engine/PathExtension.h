// Filename extensions as a desktop user sees them: the text after the last
// dot of the last path component. A leading dot starts a hidden name, not an
// extension (".profile" has none); "Report 1.5" has the extension "5".
#pragma once

#include <QString>

namespace corvane {

// The last path component of a path ("" for "/" or ""). Trailing slashes
// are ignored.
QString lastPathComponent(const QString &path);

// The extension of the last path component, without the dot; empty when
// there is none.
QString pathExtension(const QString &path);

// The path with the extension of its last component (and that dot) removed;
// unchanged when there is none.
QString deletingPathExtension(const QString &path);

// The path with its extension replaced by (or, when it has none, extended
// with) `extension`.
QString replacingPathExtension(const QString &path, const QString &extension);

}  // namespace corvane

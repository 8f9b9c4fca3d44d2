// Putting files in place without ever overwriting one: the run copies each
// source to its working name, and the front ends move finished files to
// where the user asked. An existing name is a failure, never a replacement.
#pragma once

#include "engine/Error.h"

#include <QUrl>

namespace corvane::FileTransfers {

// Copies a regular file to a new working file at `destination` (which must
// not exist). The copy gets the source's permission bits less the umask, as
// `cp` gives them, plus read and write for its owner, so that a tool can
// rewrite it in place. `permissions`, when given, receives the bits without
// that addition: what a file made from this source should end up with.
// On failure nothing is left at `destination`, and the error names the
// source, the destination's name when it matters, and the reason.
bool copyFile(const QUrl &source, const QUrl &destination, Error *error = nullptr, unsigned *permissions = nullptr);

// Sets the permission bits (0777 at most) of the regular file at `path`,
// never following a symbolic link there. False, with errno set, when it
// cannot.
bool setPermissions(const QString &path, unsigned permissions);

// Moves a file to `destination`, which must not exist: a rename when both
// are on one file system, otherwise a copy followed by removing the source.
// Either way the file keeps its permission bits.
bool moveFileWithoutOverwriting(const QUrl &source, const QUrl &destination, Error *error = nullptr);

}  // namespace corvane::FileTransfers

// Putting files in place without ever overwriting one: the run copies each
// source to its working name, and the front ends move finished files to
// where the user asked. An existing name is a failure, never a replacement.
#pragma once

#include "engine/Error.h"

#include <QUrl>

namespace corvane::FileTransfers {

// Copies a regular file to a new file at `destination` (which must not
// exist), keeping its permission bits (and making it writable by its owner).
// On failure nothing is left at `destination`, and the error names the
// source, the destination's name when it matters, and the reason.
bool copyFile(const QUrl &source, const QUrl &destination, Error *error = nullptr);

// Moves a file to `destination`, which must not exist: a rename when both
// are on one file system, otherwise a copy followed by removing the source.
bool moveFileWithoutOverwriting(const QUrl &source, const QUrl &destination, Error *error = nullptr);

}  // namespace corvane::FileTransfers

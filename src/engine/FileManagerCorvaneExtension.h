// The two directory helpers of a conversion job: the run's private
// temporary directory, and uniquely named subdirectories inside it.
#pragma once

#include "engine/Error.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace corvane::FileManagerCorvaneExtension {

// A new, empty directory directly inside the per-user temporary directory,
// named by a fresh globally unique string. When that name already exists it
// tries once more with another; any other failure is reported at once.
std::optional<QUrl> cv_createTemporaryDirectoryError(Error *error = nullptr);

// The same inside `parent`, with the unique names drawn from `uniqueName`
// (so tests can make the first name collide). No parent folders are created.
std::optional<QUrl> cv_createTemporaryDirectoryError(const QString &parent,
                                                     const std::function<QString()> &uniqueName,
                                                     Error *error = nullptr);

// A new, empty subdirectory with a unique name inside `directory`, creating
// missing parents. No retry.
std::optional<QUrl> cv_CreateDirectoryInsideDirectoryWithRandomName(const QUrl &directory, Error *error = nullptr);

}  // namespace corvane::FileManagerCorvaneExtension

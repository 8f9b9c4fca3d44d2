#pragma once

#include "engine/Error.h"

#include <QUrl>

#include <optional>

namespace corvane::NewDirectory {

// Creates one new folder for the converted files (not its parents). Anything that
// already exists at the path is a failure, so saved files never mix with older ones.
std::optional<Error> createNewDirectory(const QUrl &directory);

} // namespace corvane::NewDirectory

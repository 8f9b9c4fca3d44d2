/*
 * Builds the failure for a file that ran out of memory. It is filed under the working copy's URL,
 * while the translated message names the source by its last path component and carries the source
 * URL.
 */
#include "engine/OutOfMemoryFailure.h"

#include "engine/PathExtension.h"

#include <QCoreApplication>

namespace corvane {

PlistFileConversionFailure outOfMemoryFailure(const QUrl &failingURL, const QUrl &sourceURL)
{
    // A URL that is not a local file gives an empty path, and so an empty name.
    const QString name = lastPathComponent(sourceURL.toLocalFile());
    return PlistFileConversionFailure::failureWithURL(
        failingURL,
        Error::corvaneError(CorvaneErrorCodeConversionFailed,
                            ErrorUserInfo{QCoreApplication::translate("PlistFileConverter",
                                                                      "There is not enough memory to read “%1”.")
                                              .arg(name),
                                          {}, sourceURL}));
}

}  // namespace corvane

// A file a run could not convert for want of memory.
//
// What a file's size drives (its working copy's parse, the value tree, the
// converted bytes) is allocated while that file is converted, on the run's
// worker. The run catches std::bad_alloc there, once per file: the file's
// memory is given back as the exception unwinds, the file fails with this
// message, and the run goes on with the next file.
#pragma once

#include "engine/PlistFileConversionResult.h"

#include <QUrl>

namespace corvane {

// The failure of `failingURL` (the working copy), named by the source the user added.
PlistFileConversionFailure outOfMemoryFailure(const QUrl &failingURL, const QUrl &sourceURL);

}  // namespace corvane

// What converting a file may take in memory at its peak: the file's size
// times a factor measured for its input and export formats (resident memory
// of the conversion over the input's size, the worst of the shapes measured:
// records, one huge cell, arrays of tiny values; see the README's
// "Memory of a run"). A run admits work against its memory budget by these
// figures (MemoryAdmission).
#pragma once

#include "engine/PlistFormatType.h"

#include <QList>

namespace corvane::ConversionMemoryCost {

// A tool process converting next to nothing (measured: 1.4 MB resident),
// rounded up for its pipes and the kernel's share.
inline constexpr qint64 kToolLaunchBytes = qint64(4) << 20;

// The peak factor for `inputFormat` (PlistFormatTypeCSV for a CSV file,
// converted in process; PlistFormatTypeUnrecognized when not known) to
// `exportFormat`.
int peakFactor(PlistFormatType inputFormat, PlistFormatType exportFormat);

// The peak of converting `bytes` of `inputFormat` to `exportFormat`.
qint64 peakBytes(PlistFormatType inputFormat, PlistFormatType exportFormat, qint64 bytes);

struct File {
    PlistFormatType inputFormat;
    PlistFormatType exportFormat;
    qint64 bytes;
};

// The peak of one launch of the tool converting `files` one after another:
// the launch itself, the largest file's peak, and the others' sizes (the
// heap a file leaves behind is not always handed back before the next).
qint64 launchPeakBytes(const QList<File> &files);

}  // namespace corvane::ConversionMemoryCost

#include "engine/ConversionMemoryCost.h"

#include <algorithm>
#include <limits>

namespace corvane::ConversionMemoryCost {

namespace {

struct Factors {
    int toXML;
    int toBinary;
    int toJSON;
};

// Measured with bench/engine/peak_factors.py (peak resident memory less
// the process's own, over the input's size; the worst shape, rounded up).
constexpr Factors kFromXML{12, 5, 4};      // XML to XML re-indents a tree; to binary or JSON streams more
constexpr Factors kFromBinary{3, 93, 3};   // binary to binary builds a tree of 1-byte objects
constexpr Factors kFromJSON{10, 10, 10};
constexpr Factors kFromCSV{17, 30, 17};    // text is written a batch of rows at a time; binary is made whole
constexpr Factors kFromOther{12, 93, 10};  // not known: the worst of the property-list inputs

qint64 saturatingMultiply(qint64 bytes, int factor)
{
    if (bytes <= 0)
        return 0;
    if (bytes > std::numeric_limits<qint64>::max() / factor)
        return std::numeric_limits<qint64>::max();
    return bytes * factor;
}

qint64 saturatingAdd(qint64 a, qint64 b)
{
    return a > std::numeric_limits<qint64>::max() - b ? std::numeric_limits<qint64>::max() : a + b;
}

}  // namespace

int peakFactor(PlistFormatType inputFormat, PlistFormatType exportFormat)
{
    Factors factors = kFromOther;
    switch (inputFormat) {
    case PlistFormatTypeXML:
        factors = kFromXML;
        break;
    case PlistFormatTypeBinary:
        factors = kFromBinary;
        break;
    case PlistFormatTypeJSON:
        factors = kFromJSON;
        break;
    case PlistFormatTypeCSV:
        factors = kFromCSV;
        break;
    case PlistFormatTypeUnrecognized:
        break;
    }
    switch (exportFormat) {
    case PlistFormatTypeXML:
        return factors.toXML;
    case PlistFormatTypeBinary:
        return factors.toBinary;
    case PlistFormatTypeJSON:
        return factors.toJSON;
    case PlistFormatTypeCSV:
    case PlistFormatTypeUnrecognized:
        break;
    }
    // Not an export format: the conversion fails before reading much.
    return 1;
}

qint64 peakBytes(PlistFormatType inputFormat, PlistFormatType exportFormat, qint64 bytes)
{
    return saturatingMultiply(bytes, peakFactor(inputFormat, exportFormat));
}

qint64 launchPeakBytes(const QList<File> &files)
{
    qint64 largestPeak = 0;
    qint64 largestBytes = 0;
    qint64 allBytes = 0;
    for (const File &file : files) {
        const qint64 peak = peakBytes(file.inputFormat, file.exportFormat, file.bytes);
        if (peak >= largestPeak) {
            largestPeak = peak;
            largestBytes = std::max<qint64>(file.bytes, 0);
        }
        allBytes = saturatingAdd(allBytes, std::max<qint64>(file.bytes, 0));
    }
    return saturatingAdd(saturatingAdd(kToolLaunchBytes, largestPeak), allBytes - largestBytes);
}

}  // namespace corvane::ConversionMemoryCost

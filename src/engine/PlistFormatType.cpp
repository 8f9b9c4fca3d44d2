/*
 * Maps a format code to the two things the rest of the program asks of it, whether it may be
 * exported to and its translated name, with translations looked up in the "PlistFormatType"
 * context.
 */
#include "engine/PlistFormatType.h"

#include <QCoreApplication>

namespace corvane {

bool isExportFormat(PlistFormatType format)
{
    return format == PlistFormatTypeXML || format == PlistFormatTypeBinary || format == PlistFormatTypeJSON;
}

QString userDisplayStringForPlistFormat(PlistFormatType format)
{
    // The switch has no default on purpose: Unrecognized, and any code outside the named ones (the
    // enum is open), passes every case and gets the "N/A" fallback below, so an unknown value
    // still displays.
    switch (format) {
    case PlistFormatTypeXML:
        return QCoreApplication::translate("PlistFormatType", "XML");
    case PlistFormatTypeBinary:
        return QCoreApplication::translate("PlistFormatType", "Binary");
    case PlistFormatTypeJSON:
        return QCoreApplication::translate("PlistFormatType", "JSON");
    case PlistFormatTypeCSV:
        return QCoreApplication::translate("PlistFormatType", "CSV");
    case PlistFormatTypeUnrecognized:
        break;
    }
    return QCoreApplication::translate("PlistFormatType", "N/A");
}

}  // namespace corvane

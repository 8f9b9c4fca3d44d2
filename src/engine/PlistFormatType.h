// The one code through which every part of Corvane speaks of a file format:
// a source's detected format and an item's chosen export format.
#pragma once

#include <QString>
#include <QtGlobal>

namespace corvane {

// A signed 64-bit code. Values outside the named ones can occur (they are
// stored and displayed like any other), so this is an open enum.
enum PlistFormatType : qint64 {
    // Not a property list that sniffing recognises: unreadable, something
    // else, or the old text (OpenStep) form. A real value, not an error.
    PlistFormatTypeUnrecognized = -50,
    PlistFormatTypeXML = 1,
    PlistFormatTypeBinary = 2,
    PlistFormatTypeJSON = 3,
    // Set from the file's type, never by sniffing; never an export format.
    PlistFormatTypeCSV = 4,
};

// Only XML, binary and JSON can be exported to.
bool isExportFormat(PlistFormatType format);

// "XML", "Binary", "JSON", "CSV"; "N/A" for every other value.
QString userDisplayStringForPlistFormat(PlistFormatType format);

}  // namespace corvane

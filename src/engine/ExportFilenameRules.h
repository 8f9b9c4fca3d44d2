// How an item's export filename becomes file names inside a run: the name of
// its working copy, and the extension its XML output gets.
#pragma once

#include "engine/PlistFormatType.h"

#include <QString>

namespace corvane::ExportFilenameRules {

// The preferred XML extension as a job keeps it: "plist" or "xml" in the
// letter case given, anything else (or nothing) as "plist".
QString normalisedPreferredXMLExtension(const QString &preferred);

// The extension (without dot) of an XML export: the typed name's own
// extension when it is "plist" or "xml" (ignoring case) — in the preference's
// letter case when it also matches the preference, else as typed — otherwise
// the preferred extension. Any format other than XML gives "plist".
QString validatedFilenameExtensionOnExport(const QString &typedName, PlistFormatType exportFormat,
                                           const QString &preferredFileExtensionForXMLExport);

// The working copy's file name: the export filename without its last
// extension, plus "csv" for a CSV source and "plist" otherwise
// (archive.tar.gz gives archive.tar.plist, Report 1.5 gives Report 1.plist).
QString workingCopyName(const QString &exportFilename, bool isCSVSource);

}  // namespace corvane::ExportFilenameRules

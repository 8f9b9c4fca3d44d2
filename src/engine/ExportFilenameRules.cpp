/*
 * Works out the file names an export run uses. An XML export's extension comes from the typed name
 * when that is "plist" or "xml", otherwise from the job's preference, and every other format gets
 * "plist". The working copy's name is the export filename with its last extension swapped.
 */
#include "engine/ExportFilenameRules.h"

#include "engine/PathExtension.h"

namespace corvane::ExportFilenameRules {

namespace {

bool isXMLPropertyListExtension(const QString &extension)
{
    // An empty extension matches neither word, so a typed name with no extension falls through to
    // the preference.
    return extension.compare(u"plist", Qt::CaseInsensitive) == 0
        || extension.compare(u"xml", Qt::CaseInsensitive) == 0;
}

}  // namespace

QString normalisedPreferredXMLExtension(const QString &preferred)
{
    return isXMLPropertyListExtension(preferred) ? preferred : QStringLiteral("plist");
}

QString validatedFilenameExtensionOnExport(const QString &typedName, PlistFormatType exportFormat,
                                           const QString &preferredFileExtensionForXMLExport)
{
    if (exportFormat != PlistFormatTypeXML)
        return QStringLiteral("plist");
    const QString preferred = normalisedPreferredXMLExtension(preferredFileExtensionForXMLExport);
    const QString typed = pathExtension(typedName);
    if (isXMLPropertyListExtension(typed))
        return typed.compare(preferred, Qt::CaseInsensitive) == 0 ? preferred : typed;
    return preferred;
}

QString workingCopyName(const QString &exportFilename, bool isCSVSource)
{
    return deletingPathExtension(exportFilename) + (isCSVSource ? QStringLiteral(".csv") : QStringLiteral(".plist"));
}

}  // namespace corvane::ExportFilenameRules

// Corvane's own table of file types: identifiers, the filename extensions
// that map to them, and which type conforms to which. A file's type comes
// from its name (and whether it is a folder), never from its content, so a
// type lookup is cheap and never opens the file.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace corvane::TypeIdentifiers {

inline constexpr QLatin1String kPropertyList{"com.apple.property-list"};
inline constexpr QLatin1String kXMLPropertyList{"com.apple.xml-property-list"};
inline constexpr QLatin1String kBinaryPropertyList{"com.apple.binary-property-list"};
inline constexpr QLatin1String kCommaSeparatedText{"public.comma-separated-values-text"};
inline constexpr QLatin1String kTabSeparatedText{"public.tab-separated-values-text"};
inline constexpr QLatin1String kXML{"public.xml"};
inline constexpr QLatin1String kJSON{"public.json"};
inline constexpr QLatin1String kFolder{"public.folder"};
// Any other file.
inline constexpr QLatin1String kData{"public.data"};

// The type of the file at a URL: a folder when the path is a directory,
// otherwise by its extension (ignoring case), public.data for an unknown
// one. Empty when the URL is not a local file or nothing exists at its path,
// as a type lookup on a missing file fails, and when the path names neither a
// regular file nor a folder (a named pipe, a device, a socket).
std::optional<QString> typeIdentifierForURL(const QUrl &url);

// The type a filename extension maps to, ignoring case; public.data when the
// table does not know it.
QString typeIdentifierForFilenameExtension(const QString &extension);

// True when `type` is `conformsTo` or one of its ancestors in the table.
bool typeConformsTo(const QString &type, const QString &conformsTo);

// The extensions of a type and of every type that conforms to it, lower
// case, without dots ("plist" for the property-list types). Meant for file
// dialogs' name filters.
QStringList filenameExtensionsForType(const QString &type);

}  // namespace corvane::TypeIdentifiers

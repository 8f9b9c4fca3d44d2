/*
 * Derives the starting export name of an added file from its URL. When the base name is missing or
 * already taken, a random upper-case UUID (without braces) is appended. Separately, rejects names
 * that would not stay a single path component.
 */
#include "engine/ExportNames.h"

#include "engine/PathExtension.h"

#include <QCoreApplication>
#include <QUuid>

namespace corvane::ExportNames {

std::optional<QString> baseNameForExport(const QUrl &url)
{
    // A non-local URL gives its fully decoded path, so "%20" is already a space when the last
    // component is taken.
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path(QUrl::FullyDecoded);
    const QString component = lastPathComponent(path);
    if (component.isEmpty())
        return std::nullopt;
    return deletingPathExtension(component);
}

QString globallyUniqueString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString exportNameForNewItem(const QUrl &url, const QSet<QString> &existingNames)
{
    const std::optional<QString> base = baseNameForExport(url);
    if (base && !existingNames.contains(*base))
        return *base;
    // A taken "Info" becomes "Info" followed directly by the 36 characters of an upper-case UUID,
    // with no separator.
    return base.value_or(QString()) + globallyUniqueString();
}

std::optional<QString> whyExportNameIsUnsafe(const QString &name)
{
    if (name.contains(u'/'))
        return QCoreApplication::translate("ExportNames", "An export name cannot contain “/”.");
    if (name.contains(QChar(u'\0')))
        return QCoreApplication::translate("ExportNames", "An export name cannot contain a NUL character.");
    if (name == u"." || name == u"..")
        return QCoreApplication::translate("ExportNames", "An export name cannot be “.” or “..”.");
    return std::nullopt;
}

}  // namespace corvane::ExportNames

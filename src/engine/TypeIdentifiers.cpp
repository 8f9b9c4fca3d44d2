#include "engine/TypeIdentifiers.h"

#include "engine/PathExtension.h"

#include <QFileInfo>

#include <array>

namespace corvane::TypeIdentifiers {

namespace {

struct TypeEntry {
    QLatin1String identifier;
    // Direct parents; conformance follows them transitively.
    std::array<QLatin1String, 2> parents;
};

constexpr QLatin1String kText{"public.text"};
constexpr QLatin1String kDelimitedText{"public.delimited-values-text"};
constexpr QLatin1String kNone{};

const std::array<TypeEntry, 10> kTypes{{
    {kPropertyList, {kData, kNone}},
    {kXMLPropertyList, {kPropertyList, kXML}},
    {kBinaryPropertyList, {kPropertyList, kNone}},
    {kCommaSeparatedText, {kDelimitedText, kNone}},
    {kTabSeparatedText, {kDelimitedText, kNone}},
    {kDelimitedText, {kText, kNone}},
    {kXML, {kText, kNone}},
    {kJSON, {kText, kNone}},
    {kText, {kData, kNone}},
    {kFolder, {kNone, kNone}},
}};

struct ExtensionEntry {
    QLatin1String extension;
    QLatin1String identifier;
};

// The table is small and read on every type query, so a linear scan beats
// building a hash at start-up.
const std::array<ExtensionEntry, 7> kExtensions{{
    {QLatin1String("plist"), kPropertyList},
    {QLatin1String("csv"), kCommaSeparatedText},
    {QLatin1String("tsv"), kTabSeparatedText},
    {QLatin1String("tab"), kTabSeparatedText},
    {QLatin1String("xml"), kXML},
    {QLatin1String("json"), kJSON},
    {QLatin1String("txt"), kText},
}};

const TypeEntry *entryFor(const QString &type)
{
    for (const TypeEntry &entry : kTypes) {
        if (entry.identifier == type)
            return &entry;
    }
    return nullptr;
}

}  // namespace

QString typeIdentifierForFilenameExtension(const QString &extension)
{
    for (const ExtensionEntry &entry : kExtensions) {
        if (extension.compare(entry.extension, Qt::CaseInsensitive) == 0)
            return entry.identifier;
    }
    return kData;
}

std::optional<QString> typeIdentifierForURL(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QFileInfo info(url.toLocalFile());
    if (!info.exists())
        return std::nullopt;
    if (info.isDir())
        return QString(kFolder);
    // A named pipe, a device or a socket holds no document, whatever its
    // name: a pipe would block whoever reads it, a device never ends.
    if (!info.isFile())
        return std::nullopt;
    return typeIdentifierForFilenameExtension(pathExtension(info.fileName()));
}

bool typeConformsTo(const QString &type, const QString &conformsTo)
{
    if (type == conformsTo)
        return true;
    // public.data is the root of every file type in the table.
    if (conformsTo == kData)
        return type != kFolder;
    const TypeEntry *entry = entryFor(type);
    if (!entry)
        return false;
    for (const QLatin1String &parent : entry->parents) {
        if (!parent.isEmpty() && typeConformsTo(parent, conformsTo))
            return true;
    }
    return false;
}

QStringList filenameExtensionsForType(const QString &type)
{
    QStringList extensions;
    for (const ExtensionEntry &entry : kExtensions) {
        if (typeConformsTo(entry.identifier, type))
            extensions << QString(entry.extension);
    }
    return extensions;
}

}  // namespace corvane::TypeIdentifiers

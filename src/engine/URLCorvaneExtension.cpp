/*
 * Answers the header's questions about file URLs. localFilePath is the gate: a local URL whose
 * decoded path holds a control character yields no path, and the two represents* checks refuse
 * such URLs before looking up a type by name. Display strings start from pathOf. The tilde form
 * replaces everything up to the end of the first match of the home folder with "~".
 */
#include "engine/URLCorvaneExtension.h"

#include "engine/TypeIdentifiers.h"

#include <QFile>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace corvane::URLCorvaneExtension {

namespace {

// The path as a file-system path: decoded, without a trailing slash (except
// for the root itself).
QString pathOf(const QUrl &url)
{
    QString path = url.isLocalFile() ? url.toLocalFile() : url.path(QUrl::FullyDecoded);
    // For example, "/a/b//" becomes "/a/b", while "/" stays as it is because of the size check.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// A file URL whose path no file may be looked up by.
bool hasUnsafeLocalPath(const QUrl &url)
{
    // A URL that is not a local file is not refused here; typeIdentifierForURL rejects it later.
    return url.isLocalFile() && !localFilePath(url);
}

}  // namespace

bool containsControlCharacters(QStringView path)
{
    return std::any_of(path.begin(), path.end(), [](QChar c) {
        const char16_t u = c.unicode();
        // Below 0x20 is C0, NUL included, and 0x7F to 0x9F is DEL plus C1. A URL with "%00"
        // decodes to U+0000 and is refused.
        return u < 0x20 || (u >= 0x7F && u <= 0x9F);
    });
}

std::optional<QString> localFilePath(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    QString path = url.toLocalFile();
    if (containsControlCharacters(path))
        return std::nullopt;
    return path;
}

bool representsPlistFile(const QUrl &url)
{
    if (hasUnsafeLocalPath(url))
        return false;
    const std::optional<QString> type = TypeIdentifiers::typeIdentifierForURL(url);
    if (!type)
        return false;
    using namespace TypeIdentifiers;
    // In the extension table only "plist" maps to these types; a ".xml" file is public.xml and
    // fails.
    return typeConformsTo(*type, kPropertyList) || typeConformsTo(*type, kXMLPropertyList)
        || typeConformsTo(*type, kBinaryPropertyList);
}

bool representsCSVFile(const QUrl &url)
{
    if (hasUnsafeLocalPath(url))
        return false;
    const std::optional<QString> type = TypeIdentifiers::typeIdentifierForURL(url);
    if (!type)
        return false;
    using namespace TypeIdentifiers;
    return typeConformsTo(*type, kCommaSeparatedText) || typeConformsTo(*type, kTabSeparatedText);
}

QString userInterfaceDisplayString(const QUrl &url)
{
    const QString path = pathOf(url);
    if (!path.isEmpty())
        return path;
    return url.toString(QUrl::FullyEncoded);
}

QString formattedDisplayPathWithTilda(const QUrl &url, const std::optional<QString> &homeDirectory)
{
    const QString path = pathOf(url);
    if (path.isEmpty() || !homeDirectory || homeDirectory->isEmpty())
        return userInterfaceDisplayString(url);
    // With path "/Users/someone/a" and home "/Users/someone", found is 0, mid(14) is "/a", and the
    // result is "~/a".
    const qsizetype found = path.indexOf(*homeDirectory, 0, Qt::CaseSensitive);
    if (found < 0)
        return userInterfaceDisplayString(url);
    return u'~' + path.mid(found + homeDirectory->size());
}

QString formattedDisplayPathWithTilda(const QUrl &url)
{
    // The list's path column asks for every row it paints; the user database
    // is read once per process.
    static const std::optional<QString> home = userHomeDirectory();
    return formattedDisplayPathWithTilda(url, home);
}

std::optional<QString> userHomeDirectory()
{
    // getpwuid_r: the run and the GUI may ask from different threads.
    long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system suggests no size.
    if (bufferSize <= 0)
        bufferSize = 16384;
    QByteArray buffer(bufferSize, Qt::Uninitialized);
    passwd entry{};
    passwd *result = nullptr;
    // getpwuid_r returns 0 with a null result when there is no entry, and a non-zero value such as
    // ERANGE when the buffer is too small; both give nullopt.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result || !result->pw_dir
        || result->pw_dir[0] == '\0')
        return std::nullopt;
    return QFile::decodeName(QByteArray(result->pw_dir, qsizetype(std::strlen(result->pw_dir))));
}

}  // namespace corvane::URLCorvaneExtension

/*
 * Works on paths purely as text: each public function first drops trailing slashes, then looks for
 * the extension's dot only inside the last component.
 */
#include "engine/PathExtension.h"

namespace corvane {

namespace {

QString withoutTrailingSlashes(const QString &path)
{
    qsizetype end = path.size();
    // end > 1 keeps a lone root slash: "/" stays "/", and "a/b//" becomes "a/b".
    while (end > 1 && path.at(end - 1) == u'/')
        --end;
    return path.left(end);
}

// Index of the dot that starts the extension, or -1.
qsizetype extensionDot(const QString &path)
{
    const qsizetype componentStart = path.lastIndexOf(u'/') + 1;
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= componentStart)
        return -1;  // no dot in the component, or only a leading one
    // For "/x/.." componentStart is 3, and the dot at 4 is the last character and follows a dot,
    // so the result is -1.
    if (dot == componentStart + 1 && dot == path.size() - 1 && path.at(componentStart) == u'.')
        return -1;  // ".." names the parent folder
    return dot;
}

}  // namespace

QString lastPathComponent(const QString &path)
{
    const QString trimmed = withoutTrailingSlashes(path);
    if (trimmed == u"/")
        return QString();
    return trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
}

QString pathExtension(const QString &path)
{
    const QString trimmed = withoutTrailingSlashes(path);
    const qsizetype dot = extensionDot(trimmed);
    return dot < 0 ? QString() : trimmed.mid(dot + 1);
}

QString deletingPathExtension(const QString &path)
{
    const QString trimmed = withoutTrailingSlashes(path);
    const qsizetype dot = extensionDot(trimmed);
    return dot < 0 ? trimmed : trimmed.left(dot);
}

QString replacingPathExtension(const QString &path, const QString &extension)
{
    // With no extension the dot is added: "notes" with "csv" becomes "notes.csv".
    return deletingPathExtension(path) + u'.' + extension;
}

}  // namespace corvane

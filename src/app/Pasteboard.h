#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

// What stands in for the platform's pasteboard of file URLs: the URI list that
// another program hands over through D-Bus (or on the command line).
namespace corvane::Pasteboard {

// The file URLs among the URIs, in their order. Only local "file:" URLs count
// (no host, or "localhost"); web addresses, relative or malformed URIs,
// files on other hosts and paths that decode to a NUL or another control
// character are dropped.
QList<QUrl> fileURLs(const QStringList &uris);

} // namespace corvane::Pasteboard

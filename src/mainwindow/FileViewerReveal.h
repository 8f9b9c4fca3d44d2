#pragma once

#include <QList>
#include <QUrl>

// Shows files in the desktop's file manager with the files selected, through the
// org.freedesktop.FileManager1 D-Bus interface (ShowItems). When no file manager
// answers, the folder of the first file opens instead.
namespace corvane::FileViewerReveal {

// The URIs as ShowItems wants them: file URIs, fully percent-encoded.
QStringList showItemsArgument(const QList<QUrl> &urls);

void activateFileViewerSelectingURLs(const QList<QUrl> &urls);

} // namespace corvane::FileViewerReveal

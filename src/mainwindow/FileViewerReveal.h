#pragma once

#include <QDBusMessage>
#include <QList>
#include <QUrl>

#include <functional>

// Shows files in the desktop's file manager with the files selected, through the
// org.freedesktop.FileManager1 D-Bus interface (ShowItems). When no file manager
// answers, the folder of the first file opens instead.
namespace corvane::FileViewerReveal {

// The URIs as ShowItems wants them: file URIs, fully percent-encoded.
QStringList showItemsArgument(const QList<QUrl> &urls);

// The file manager's window comes up for a click in Corvane: with a startup id
// (X11), the desktop lets it take the focus. The application sets where ids
// come from; without one, or where none can be made (Wayland, whose tokens Qt
// 6.4 cannot ask for), the call passes an empty id.
using StartupIdMaker = std::function<QString()>;
void setStartupIdMaker(StartupIdMaker maker);

// The ShowItems call for the files, with a new startup id.
QDBusMessage showItemsCall(const QList<QUrl> &urls);

void activateFileViewerSelectingURLs(const QList<QUrl> &urls);

} // namespace corvane::FileViewerReveal

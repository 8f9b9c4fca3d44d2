/*
 * Asks the session's file manager over D-Bus to show the files selected. It opens the first file's
 * folder instead when the session bus is not connected or when the asynchronous call returns an
 * error. The startup-id source is a function-local static: setStartupIdMaker replaces it, and it
 * is read each time a call is built.
 */
#include "FileViewerReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>

namespace corvane::FileViewerReveal {
namespace {

StartupIdMaker &startupIdMaker() {
    // Made on first use, so it already exists when setStartupIdMaker or showItemsCall first reach
    // it.
    static StartupIdMaker maker;
    return maker;
}

void openFolderOf(const QUrl &url) {
    // Only the parent folder is opened, so the file itself is not selected there.
    const QString folder = QFileInfo(url.toLocalFile()).absolutePath();
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace

QStringList showItemsArgument(const QList<QUrl> &urls) {
    QStringList uris;
    uris.reserve(urls.size());
    for (const QUrl &url : urls)
        uris.append(QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded)));
    return uris;
}

void setStartupIdMaker(StartupIdMaker maker) { startupIdMaker() = std::move(maker); }

QDBusMessage showItemsCall(const QList<QUrl> &urls) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The arguments are the URI list, then the startup id; the id is empty when no maker is set.
    call << showItemsArgument(urls) << (startupIdMaker() ? startupIdMaker()() : QString());
    return call;
}

void activateFileViewerSelectingURLs(const QList<QUrl> &urls) {
    if (urls.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolderOf(urls.first());
        return;
    }
    const QDBusMessage call = showItemsCall(urls);
    // Asynchronous: starting a file manager through D-Bus activation can take seconds,
    // and the window must not freeze meanwhile.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), nullptr);
    // The first URL is copied into the lambda because urls is the caller's reference and need not
    // outlive this call.
    const QUrl first = urls.first();
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [first](QDBusPendingCallWatcher *done) {
        if (done->isError())
            openFolderOf(first);
        done->deleteLater();
    });
}

} // namespace corvane::FileViewerReveal

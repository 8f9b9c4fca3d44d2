#include "Pasteboard.h"

namespace corvane::Pasteboard {

QList<QUrl> fileURLs(const QStringList &uris) {
    QList<QUrl> urls;
    for (const QString &uri : uris) {
        const QUrl url(uri, QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != QLatin1String("file"))
            continue;
        if (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))
            continue;
        // "file:relative" names no file anyone can find.
        if (!url.path().startsWith(QLatin1Char('/')))
            continue;
        // Normalised so that file://localhost/a and file:///a are one file.
        urls.append(QUrl::fromLocalFile(url.path(QUrl::FullyDecoded)));
    }
    return urls;
}

} // namespace corvane::Pasteboard

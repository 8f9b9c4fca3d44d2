#include "Pasteboard.h"

#include "engine/URLCorvaneExtension.h"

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
        // A NUL or another control character in the decoded path: refused
        // before anything looks at the file ("/etc/passwd%00.csv").
        const QString path = url.path(QUrl::FullyDecoded);
        if (URLCorvaneExtension::containsControlCharacters(path))
            continue;
        // Normalised so that file://localhost/a and file:///a are one file.
        urls.append(QUrl::fromLocalFile(path));
    }
    return urls;
}

} // namespace corvane::Pasteboard

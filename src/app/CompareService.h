#pragma once

#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace corvane {

// `corvane --compare A B` on the session bus, for a second start to hand to
// the running Corvane: the interface com.corvane.Corvane.Compare on the
// object /com/corvane/Corvane/Compare of com.corvane.Corvane.
//   Compare(uris, platform_data)   opens a compare window for the two files
//                                  and answers once that window has closed
// The answer waits as long as the window stays open: the caller waits with
// it (git difftool removes its temporary files when the command returns).
// Tied to the call, the answer cannot be missed, and should Corvane end
// without answering, the bus answers for it (NoReply), so the caller never
// waits for a window that is gone. A failure answers at once with a D-Bus
// error whose message says why.
class CompareService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.corvane.Corvane.Compare")
public:
    static inline const QString objectPath = QStringLiteral("/com/corvane/Corvane/Compare");
    static inline const QString interfaceName = QStringLiteral("com.corvane.Corvane.Compare");
    static inline const QString failedErrorName = QStringLiteral("com.corvane.Corvane.Error.Failed");

    // Opens the window for two URIs and returns it; it must be destroyed when
    // it closes. On failure: null, and why in *error.
    using WindowOpener = std::function<QObject *(const QStringList &uris, QString *error)>;

    explicit CompareService(WindowOpener opener, QObject *parent = nullptr);

public slots:
    Q_SCRIPTABLE void Compare(const QStringList &uris, const QVariantMap &platform_data);

private:
    WindowOpener _opener;
};

// The request of `corvane --compare` handed to the running Corvane: returns
// once its window has closed (or Corvane has ended), with an empty string,
// else at once with the error's message.
QString forwardCompareRequest(const QDBusConnection &bus, const QStringList &uris, const QVariantMap &platformData);

} // namespace corvane

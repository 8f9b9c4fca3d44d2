#pragma once

#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace corvane {

class CorvaneServicesProvider;

// Corvane on the session bus, as a unique application: the well-known name
// com.corvane.Corvane, the object /com/corvane/Corvane, and the interface
// org.freedesktop.Application that desktop launchers and file managers call.
//   Open(uris, platform_data)             adds files to the main list (sendToCorvane) and
//                                         brings the main window up, so the user sees them
//   ActivateAction("send-to-list", [uris], ...)
//                                         adds files to the main list, leaving the windows as they are
//   ActivateAction("view", [uris], ...)   opens files in viewers (openInPlistPlainTextViewer)
//   ActivateAction("quit", [], ...)       ends Corvane, stopping a conversion without asking
//   Activate(platform_data)               the reopen: shows the main window when needed
// A failing service answers with a D-Bus error whose message is the service's own.
// The activation token in platform_data goes to the window the call raises.
class CorvaneApplicationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    static inline const QString serviceName = QStringLiteral("com.corvane.Corvane");
    static inline const QString objectPath = QStringLiteral("/com/corvane/Corvane");
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.Application");
    static inline const QString failedErrorName = QStringLiteral("com.corvane.Corvane.Error.Failed");
    static inline const QString viewActionName = QStringLiteral("view");
    static inline const QString sendToListActionName = QStringLiteral("send-to-list");
    static inline const QString quitActionName = QStringLiteral("quit");

    explicit CorvaneApplicationService(CorvaneServicesProvider &provider, QObject *parent = nullptr);

    // True when any top-level window is shown, minimised ones included.
    static bool hasVisibleWindows();

public slots:
    Q_SCRIPTABLE void Activate(const QVariantMap &platform_data);
    Q_SCRIPTABLE void Open(const QStringList &uris, const QVariantMap &platform_data);
    Q_SCRIPTABLE void ActivateAction(const QString &action_name, const QVariantList &parameter,
                                     const QVariantMap &platform_data);

private:
    void replyWithFailure(const QString &message);

    CorvaneServicesProvider &_provider;
};

// The URIs in an ActivateAction parameter: one array of strings ("[<['file:///a']>]"),
// or strings one by one. Anything else gives no URIs.
QStringList urisFromActionParameter(const QVariantList &parameter);

} // namespace corvane

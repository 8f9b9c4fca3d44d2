#include "CorvaneApplicationService.h"

#include "CorvaneServicesProvider.h"
#include "WindowActivation.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QTimer>
#include <QWidget>

namespace corvane {

CorvaneApplicationService::CorvaneApplicationService(CorvaneServicesProvider &provider, QObject *parent)
    : QObject(parent), _provider(provider) {}

bool CorvaneApplicationService::hasVisibleWindows() {
    const auto windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWidget *window) { return window->isWindow() && window->isVisible(); });
}

void CorvaneApplicationService::Activate(const QVariantMap &platform_data) {
    const WindowActivation::RequestScope activation(ActivationToken::fromPlatformData(platform_data));
    if (_provider.applicationShouldHandleReopen(hasVisibleWindows()))
        return;
    // Activating an application brings its windows forward; the reopen rule
    // only decides whether the main window joins them.
    _provider.bringApplicationWindowForward();
}

void CorvaneApplicationService::Open(const QStringList &uris, const QVariantMap &platform_data) {
    const WindowActivation::RequestScope activation(ActivationToken::fromPlatformData(platform_data));
    QString error;
    _provider.sendToCorvane(uris, &error);
    if (!error.isEmpty()) {
        replyWithFailure(error);
        return;
    }
    // A file opened from a file manager or a launcher shows where it went, even
    // when the main window was closed; the launcher's token goes with it.
    _provider.showMainWindow();
}

void CorvaneApplicationService::ActivateAction(const QString &action_name, const QVariantList &parameter,
                                               const QVariantMap &platform_data) {
    const WindowActivation::RequestScope activation(ActivationToken::fromPlatformData(platform_data));
    if (action_name == viewActionName) {
        QString error;
        _provider.openInPlistPlainTextViewer(urisFromActionParameter(parameter), &error);
        if (!error.isEmpty())
            replyWithFailure(error);
    } else if (action_name == sendToListActionName) {
        QString error;
        _provider.sendToCorvane(urisFromActionParameter(parameter), &error);
        if (!error.isEmpty())
            replyWithFailure(error);
    } else if (action_name == quitActionName) {
        // A session's quit is never refused: the reply is success, and Corvane
        // ends (stopping any conversion) once the reply has gone out.
        QTimer::singleShot(0, qApp, [provider = &_provider] { provider->terminateForSession(); });
    } else {
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, tr("Corvane has no action “%1”.").arg(action_name));
    }
}

void CorvaneApplicationService::replyWithFailure(const QString &message) {
    if (calledFromDBus())
        sendErrorReply(failedErrorName, message);
}

QStringList urisFromActionParameter(const QVariantList &parameter) {
    QStringList uris;
    for (QVariant value : parameter) {
        if (value.canConvert<QDBusVariant>())
            value = qvariant_cast<QDBusVariant>(value).variant();
        if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
            const auto argument = qvariant_cast<QDBusArgument>(value);
            if (argument.currentSignature() != QLatin1String("as"))
                continue;
            QStringList strings;
            argument >> strings;
            uris += strings;
        } else if (value.metaType() == QMetaType::fromType<QStringList>()) {
            uris += value.toStringList();
        } else if (value.metaType() == QMetaType::fromType<QString>()) {
            uris += value.toString();
        }
    }
    return uris;
}

} // namespace corvane

/*
 * Answers the bus's Compare call by opening a window through the given opener, then holds the
 * reply until that window is destroyed. forwardCompareRequest is the calling side and blocks on
 * that same call. The activation scope built from platform_data is held while the opener runs.
 */
#include "CompareService.h"

#include "CorvaneApplicationService.h"
#include "WindowActivation.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

#include <climits>

namespace corvane {

CompareService::CompareService(WindowOpener opener, QObject *parent) : QObject(parent), _opener(std::move(opener)) {}

void CompareService::Compare(const QStringList &uris, const QVariantMap &platform_data) {
    const WindowActivation::RequestScope activation(ActivationToken::fromPlatformData(platform_data));
    QString error;
    // Without an opener, window is null and the error message stays empty.
    QObject *window = _opener ? _opener(uris, &error) : nullptr;
    // A direct call, not made over the bus, has no message to answer, so it ends after opening the
    // window.
    if (!calledFromDBus())
        return;
    if (!window) {
        sendErrorReply(failedErrorName, error);
        return;
    }
    // Stops Qt from answering as soon as the slot returns. The reply and the connection are taken
    // now, while the incoming message is current.
    setDelayedReply(true);
    const QDBusMessage reply = message().createReply();
    QDBusConnection bus = connection();
    // The connection uses `this` as context, so if the service goes first, no reply is sent from
    // here.
    connect(window, &QObject::destroyed, this, [bus, reply]() mutable { bus.send(reply); });
}

QString forwardCompareRequest(const QDBusConnection &bus, const QStringList &uris, const QVariantMap &platformData) {
    QDBusMessage call = QDBusMessage::createMethodCall(CorvaneApplicationService::serviceName, CompareService::objectPath,
                                                       CompareService::interfaceName, QStringLiteral("Compare"));
    call << uris << platformData;
    // As long as the window stays open: INT_MAX is the bus library's "no timeout".
    const QDBusMessage reply = bus.call(call, QDBus::Block, INT_MAX);
    // Any reply that is not an error means the window was opened and has closed.
    if (reply.type() != QDBusMessage::ErrorMessage)
        return {};
    // Corvane ended with the window open: the window has closed with it.
    if (reply.errorName() == QDBusError::errorString(QDBusError::NoReply) ||
        reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.Disconnected"))
        return {};
    return reply.errorMessage();
}

} // namespace corvane

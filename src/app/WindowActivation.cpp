#include "WindowActivation.h"

#include "StartupNotification.h"

#include <QGuiApplication>
#include <QWidget>

namespace corvane {

namespace {

const QString activationTokenKey = QStringLiteral("activation-token");
const QString desktopStartupIdKey = QStringLiteral("desktop-startup-id");

ActivationToken &pending() {
    static ActivationToken token;
    return token;
}

WindowActivation::Observer &observer() {
    static WindowActivation::Observer instance;
    return instance;
}

bool isWaylandPlatform() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"), Qt::CaseInsensitive);
}

} // namespace

ActivationToken ActivationToken::fromPlatformData(const QVariantMap &platformData) {
    return {platformData.value(activationTokenKey).toString(), platformData.value(desktopStartupIdKey).toString()};
}

ActivationToken ActivationToken::fromEnvironment() {
    return {qEnvironmentVariable("XDG_ACTIVATION_TOKEN"), qEnvironmentVariable("DESKTOP_STARTUP_ID")};
}

QVariantMap ActivationToken::platformData() const {
    QVariantMap data;
    if (!xdgActivationToken.isEmpty())
        data.insert(activationTokenKey, xdgActivationToken);
    if (!desktopStartupId.isEmpty())
        data.insert(desktopStartupIdKey, desktopStartupId);
    return data;
}

namespace WindowActivation {

RequestScope::RequestScope(const ActivationToken &token) { pending() = token; }

RequestScope::~RequestScope() {
    // A request that raised no window has still served its launch.
    StartupNotification::complete(std::exchange(pending(), {}).desktopStartupId);
}

ActivationToken pendingToken() { return pending(); }

void prepareToShow(QWidget *window) {
    if (window && !window->isVisible())
        StartupNotification::setStartupId(window, pending().desktopStartupId);
}

void activateWindow(QWidget *window) {
    // A token is good for one activation.
    const ActivationToken token = std::exchange(pending(), {});
    // Qt's Wayland client takes the token for the next activation request
    // from XDG_ACTIVATION_TOKEN, and from nowhere else: only there, and only
    // for this one call, does it go into the environment. Elsewhere nothing
    // reads it, and the environment is left alone. No child process gets it
    // either way: tools are launched with an environment of their own,
    // taken when their run starts (PropertyListTool::launchEnvironment()).
    const bool handOverThroughEnvironment = !token.xdgActivationToken.isEmpty() && isWaylandPlatform();
    if (handOverThroughEnvironment)
        qputenv("XDG_ACTIVATION_TOKEN", token.xdgActivationToken.toUtf8());
    window->raise();
    window->activateWindow();
    // Left unspent, it must not reach a later raise.
    if (handOverThroughEnvironment)
        qunsetenv("XDG_ACTIVATION_TOKEN");
    StartupNotification::complete(token.desktopStartupId, window);
    if (observer())
        observer()(window, token);
}

void setObserver(Observer newObserver) { observer() = std::move(newObserver); }

} // namespace WindowActivation

} // namespace corvane

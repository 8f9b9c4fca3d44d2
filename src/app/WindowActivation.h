#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

class QWidget;

namespace corvane {

// What a launcher gives a program so that the window it raises may take the
// focus: an xdg-activation token (Wayland) and a startup-notification id (X11).
// They reach Corvane in the platform_data of org.freedesktop.Application calls
// ("activation-token", "desktop-startup-id"), or in the environment of a start
// (XDG_ACTIVATION_TOKEN, DESKTOP_STARTUP_ID), which a second start passes on.
struct ActivationToken {
    QString xdgActivationToken;
    QString desktopStartupId;

    bool isEmpty() const { return xdgActivationToken.isEmpty() && desktopStartupId.isEmpty(); }
    bool operator==(const ActivationToken &) const = default;

    static ActivationToken fromPlatformData(const QVariantMap &platformData);
    static ActivationToken fromEnvironment();
    // The platform_data of a call that passes the tokens on; empty when there are none.
    QVariantMap platformData() const;
};

namespace WindowActivation {

// Holds the token of the request being served for the windows it raises, and
// drops whatever was not spent when the request is over (ending the X11
// startup feedback of a request that raised nothing).
class RequestScope {
public:
    explicit RequestScope(const ActivationToken &token);
    ~RequestScope();
    RequestScope(const RequestScope &) = delete;
    RequestScope &operator=(const RequestScope &) = delete;
};

// The token a raise would spend now.
ActivationToken pendingToken();

// For a window about to be shown for the request being served, before its
// show(): on X11 it takes the pending startup id while still unmapped, so the
// window manager sees the launch as the window maps. A window that shows
// already is left alone (activateWindow gives it the id).
void prepareToShow(QWidget *window);

// Brings a shown window to the front and gives it the focus, spending the
// pending token: Qt's Wayland client hands XDG_ACTIVATION_TOKEN to the
// compositor with its next activation request, which a compositor otherwise
// refuses for a window that asked without one (on Wayland only, the token is
// in the environment for the length of this call). On X11 the window takes
// the startup id and the launcher's startup feedback ends; the environment
// is not touched.
void activateWindow(QWidget *window);

// Tests: told of every raise with the token it spent.
using Observer = std::function<void(QWidget *window, const ActivationToken &token)>;
void setObserver(Observer observer);

} // namespace WindowActivation

} // namespace corvane

#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

namespace corvane::StartupNotification {

// X11 launchers show feedback (a busy cursor, a "starting" entry) until the
// program they started says, in a "remove" message naming the startup id, that
// it is up. A second start hands its launch over to the running Corvane, whose
// window may have shown long ago, so Qt (which only ends the feedback of a
// window's first show) never would: Corvane ends it itself. Off X11, nothing.

// A window about to be shown for the launch takes the id (_NET_STARTUP_ID,
// which window managers read as the window maps, to tell the launch apart
// from focus stealing): set on the native window before show(), which makes
// that window now if it has none yet.
void setStartupId(QWidget *window, const QString &startupId);

// The window raised for the launch takes the id (again, for one that showed
// already), and the feedback ends: the "remove" message goes out from a
// window of its own, never mapped, as the startup-notification protocol asks.
// Without a window, the feedback just ends.
void complete(const QString &startupId, QWidget *raisedWindow = nullptr);

// A new startup id for a program Corvane launches (the file manager of a
// reveal), stamped with the X server's present time, which window managers
// compare with the user's last input to let the new window take the focus.
// Empty off X11.
QString newStartupId();

// The text of the message that ends the feedback for startupId, NUL included;
// the id is quoted when it holds a space, a quote or a backslash.
QByteArray removeMessage(const QString &startupId);

} // namespace corvane::StartupNotification

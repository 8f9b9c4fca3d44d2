/*
 * Ends X11 startup feedback for launches the running Corvane serves, and makes startup ids for
 * programs it launches. removeMessage builds the protocol text. On the xcb platform, setStartupId
 * and complete put the id on a window's _NET_STARTUP_ID property, and complete broadcasts the
 * message to the root window. newStartupId asks the server for its time over a connection of its
 * own. Without CORVANE_HAVE_XCB, or on another platform, the three do nothing.
 */
#include "StartupNotification.h"

#include <QGuiApplication>
#include <QSysInfo>
#include <QWidget>
#include <QWindow>

#ifdef CORVANE_HAVE_XCB
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#endif

namespace corvane::StartupNotification {

QByteArray removeMessage(const QString &startupId) {
    QByteArray id = startupId.toUtf8();
    // Backslashes are doubled first, so the ones added before quotes are not doubled again; the id
    // a b gives remove: ID="a b".
    if (id.contains(' ') || id.contains('"') || id.contains('\\'))
        id = '"' + id.replace('\\', "\\\\").replace('"', "\\\"") + '"';
    QByteArray message = "remove: ID=" + id;
    // The protocol ends each message with a NUL byte, so the NUL is sent as part of the data.
    message.append('\0');
    return message;
}

#ifdef CORVANE_HAVE_XCB

namespace {

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name) {
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, false, std::strlen(name), name), nullptr);
    // A failed request gives no reply and yields XCB_ATOM_NONE; free on a null reply does nothing.
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The message goes to the root window in pieces of 20 bytes: the first as
// _NET_STARTUP_INFO_BEGIN, the rest as _NET_STARTUP_INFO. The pieces name a
// window made for them alone, as receivers tell messages apart by their window.
void sendToRoot(xcb_connection_t *connection, const xcb_screen_t &screen, const QByteArray &message) {
    const xcb_window_t from = xcb_generate_id(connection);
    const uint32_t overrideRedirect = 1;
    // A 1×1 input-only window placed off screen and never mapped; override-redirect keeps the
    // window manager from handling it.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, from, screen.root, -100, -100, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen.root_visual, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    const xcb_atom_t begin = internAtom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = internAtom(connection, "_NET_STARTUP_INFO");
    // A 45-byte message goes out as three events of 20, 20 and 5 bytes; the zero-initialised event
    // pads the last piece with zeros.
    for (qsizetype sent = 0; sent < message.size(); sent += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = from;
        event.type = sent == 0 ? begin : more;
        std::memcpy(event.data.data8, message.constData() + sent, std::min<qsizetype>(20, message.size() - sent));
        // Delivered to clients that select property-change events on the root window.
        xcb_send_event(connection, false, screen.root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char *>(&event));
    }
    xcb_destroy_window(connection, from);
}

xcb_connection_t *x11Connection() {
    // Any platform other than xcb gets null, so every X11 step that depends on the connection is
    // skipped.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

void setStartupIdProperty(xcb_connection_t *connection, xcb_window_t window, const QString &startupId) {
    const QByteArray id = startupId.toUtf8();
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, internAtom(connection, "_NET_STARTUP_ID"),
                        internAtom(connection, "UTF8_STRING"), 8, id.size(), id.constData());
}

} // namespace

QString newStartupId() {
    if (!x11Connection())
        return {};
    // The server's time comes with the notice of a property change. Qt reads every
    // event of its own connection, so the change is made, and heard, on another.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    if (!xcb_connection_has_error(connection)) {
        const xcb_screen_t &screen = *xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const xcb_window_t window = xcb_generate_id(connection);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen.root, -100, -100, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen.root_visual, XCB_CW_EVENT_MASK, &events);
        // Appending zero bytes leaves the property unchanged but still produces a PropertyNotify
        // that carries the server time.
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                            nullptr);
        xcb_flush(connection);
        while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
            // The high bit marks events sent by another client; masking it off matches both kinds.
            const bool found = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            if (found)
                time = reinterpret_cast<const xcb_property_notify_event_t *>(event)->time;
            std::free(event);
            if (found)
                break;
        }
        xcb_destroy_window(connection, window);
    }
    // A connection that failed to open is still disconnected, and time then stays
    // XCB_CURRENT_TIME.
    xcb_disconnect(connection);
    // The format is name-pid-count-host_TIMEtime; the counter keeps two ids from this process
    // apart even when they share a server time.
    static int launches = 0;
    return QStringLiteral("%1-%2-%3-%4_TIME%5")
        .arg(QCoreApplication::applicationName().toLower())
        .arg(QCoreApplication::applicationPid())
        .arg(++launches)
        .arg(QSysInfo::machineHostName())
        .arg(time);
}

void setStartupId(QWidget *window, const QString &startupId) {
    xcb_connection_t *connection = x11Connection();
    if (startupId.isEmpty() || !window || !connection)
        return;
    // winId() makes the native window, unmapped, when there is none yet.
    setStartupIdProperty(connection, xcb_window_t(window->winId()), startupId);
    // Flushed at once so that the property is on the server before the window maps.
    xcb_flush(connection);
}

void complete(const QString &startupId, QWidget *raisedWindow) {
    xcb_connection_t *connection = x11Connection();
    if (startupId.isEmpty() || !connection)
        return;
    // Only a window that already has a native window gets the property again; without one, only
    // the feedback ends.
    if (raisedWindow && raisedWindow->windowHandle() && raisedWindow->windowHandle()->handle())
        setStartupIdProperty(connection, xcb_window_t(raisedWindow->windowHandle()->winId()), startupId);
    sendToRoot(connection, *xcb_setup_roots_iterator(xcb_get_setup(connection)).data, removeMessage(startupId));
    xcb_flush(connection);
}

#else

QString newStartupId() { return {}; }
void setStartupId(QWidget *, const QString &) {}
void complete(const QString &, QWidget *) {}

#endif

} // namespace corvane::StartupNotification

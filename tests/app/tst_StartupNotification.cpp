#include "CorvaneApplicationService.h"
#include "CorvaneServicesProvider.h"
#include "StartupNotification.h"
#include "WindowActivation.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDBusConnection>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>

using namespace corvane;

namespace {

// What a launcher sees of the X server: the startup messages sent to the root
// window, on a connection of its own, and the windows' properties.
class LauncherConnection {
public:
    LauncherConnection() : _connection(xcb_connect(nullptr, nullptr)) {
        _root = xcb_setup_roots_iterator(xcb_get_setup(_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(_connection, _root, XCB_CW_EVENT_MASK, &mask);
        _begin = atom("_NET_STARTUP_INFO_BEGIN");
        _more = atom("_NET_STARTUP_INFO");
        xcb_flush(_connection);
    }
    ~LauncherConnection() { xcb_disconnect(_connection); }
    LauncherConnection(const LauncherConnection &) = delete;
    LauncherConnection &operator=(const LauncherConnection &) = delete;

    bool isValid() const { return !xcb_connection_has_error(_connection); }
    xcb_window_t root() const { return _root; }

    struct Message {
        xcb_window_t from = 0;
        QByteArray text; // without its NUL
    };

    // The next whole message, or an empty one when none comes in time; the
    // application's event loop keeps running meanwhile.
    Message nextMessage(int timeoutMs = 5000) {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(_connection)) {
                std::optional<Message> complete = take(event);
                std::free(event);
                if (complete)
                    return *complete;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QTest::qSleep(5);
        }
        return {};
    }

    QByteArray utf8Property(xcb_window_t window, const char *name) {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            _connection, xcb_get_property(_connection, false, window, atom(name), atom("UTF8_STRING"), 0, 1024),
            nullptr);
        QByteArray value;
        if (reply)
            value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        std::free(reply);
        return value;
    }

private:
    xcb_atom_t atom(const char *name) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            _connection, xcb_intern_atom(_connection, false, std::strlen(name), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    std::optional<Message> take(const xcb_generic_event_t *event) {
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return std::nullopt;
        const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
        if (message->format != 8 || (message->type != _begin && message->type != _more))
            return std::nullopt;
        if (message->type == _begin)
            _pending = {message->window, {}};
        const char *data = reinterpret_cast<const char *>(message->data.data8);
        const auto length = qsizetype(strnlen(data, 20));
        _pending.text.append(data, length);
        if (length == 20)
            return std::nullopt;
        return std::exchange(_pending, {});
    }

    xcb_connection_t *_connection;
    xcb_window_t _root = 0;
    xcb_atom_t _begin = 0;
    xcb_atom_t _more = 0;
    Message _pending;
};

// Raises its window as the delegate does for Activate.
class RaisingProvider : public CorvaneServicesProvider {
public:
    void sendToCorvane(const QStringList &, QString *) override {}
    void openInPlistPlainTextViewer(const QStringList &, QString *) override {}
    bool applicationShouldHandleReopen(bool) override { return false; }
    void terminateForSession() override {}
    void bringApplicationWindowForward() override {
        WindowActivation::prepareToShow(&window);
        window.show();
        WindowActivation::activateWindow(&window);
    }
    void showMainWindow() override {}
    QWidget window;
};

xcb_window_t xcbWindow(QWidget &window) { return xcb_window_t(window.winId()); }

} // namespace

// A launch that ends in the running Corvane ends the launcher's startup
// feedback on X11 (under Xvfb): the raised window takes the startup id (a new
// one before it is mapped) and a "remove" message for it reaches the root
// window, sent from a window of its own.
class tst_StartupNotification : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(_launcher.isValid());
    }

    void raisedWindowTakesTheIdAndEndsTheFeedback_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("shownBefore"); // raised again, or shown for the request
        QTest::newRow("short id, new window") << "corvane-7_TIME42" << QByteArray("remove: ID=corvane-7_TIME42")
                                               << false;
        QTest::newRow("short id, window showing") << "corvane-8_TIME43"
                                                  << QByteArray("remove: ID=corvane-8_TIME43") << true;
        // Three pieces of 20 bytes, the last ending on the NUL.
        QTest::newRow("id over several pieces")
            << "launcher/host.example.org-12345-6789_TIME1" << QByteArray("remove: ID=launcher/host.example.org-12345-6789_TIME1")
            << true;
        QTest::newRow("id to quote") << "a \"b\" c\\d" << QByteArray("remove: ID=\"a \\\"b\\\" c\\\\d\"") << true;
    }

    void raisedWindowTakesTheIdAndEndsTheFeedback() {
        QFETCH(QString, id);
        QFETCH(QByteArray, message);
        QFETCH(bool, shownBefore);
        QWidget window;
        if (shownBefore) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        {
            const WindowActivation::RequestScope request(ActivationToken{{}, id});
            WindowActivation::prepareToShow(&window);
            if (!shownBefore) {
                // Already there while the window is not yet mapped.
                QVERIFY(!window.isVisible());
                QCOMPARE(_launcher.utf8Property(xcbWindow(window), "_NET_STARTUP_ID"), id.toUtf8());
            }
            window.show();
            WindowActivation::activateWindow(&window);
        }
        const LauncherConnection::Message received = _launcher.nextMessage();
        QCOMPARE(received.text, message);
        QVERIFY(received.from != 0);
        QVERIFY(received.from != xcbWindow(window));
        QVERIFY(received.from != _launcher.root());
        QCOMPARE(_launcher.utf8Property(xcbWindow(window), "_NET_STARTUP_ID"), id.toUtf8());
    }

    // The feedback ends once per launch: when the request raised nothing, at
    // its end; a request without an id sends nothing.
    void eachLaunchEndsOnce() {
        QWidget window;
        window.show();
        {
            const WindowActivation::RequestScope request(ActivationToken{{}, QStringLiteral("no-raise_TIME1")});
        }
        QCOMPARE(_launcher.nextMessage().text, QByteArray("remove: ID=no-raise_TIME1"));
        {
            const WindowActivation::RequestScope request(ActivationToken{QStringLiteral("wayland-only"), {}});
            WindowActivation::activateWindow(&window);
        }
        {
            const WindowActivation::RequestScope request(ActivationToken{{}, QStringLiteral("raised_TIME2")});
            WindowActivation::activateWindow(&window);
            WindowActivation::activateWindow(&window);
        }
        QCOMPARE(_launcher.nextMessage().text, QByteArray("remove: ID=raised_TIME2"));
        QCOMPARE(_launcher.nextMessage(500).text, QByteArray());
    }

    // Off Wayland the tokens never pass through the process's environment:
    // what is there stays (nothing is set, nothing removed) while windows are
    // raised, and the token still reaches the raise.
    void raisingLeavesTheEnvironmentAlone() {
        qputenv("XDG_ACTIVATION_TOKEN", "left-by-the-launch");
        const auto restore = qScopeGuard([] { qunsetenv("XDG_ACTIVATION_TOKEN"); });
        QList<ActivationToken> spent;
        WindowActivation::setObserver([&spent](QWidget *, const ActivationToken &token) { spent << token; });
        const auto noObserver = qScopeGuard([] { WindowActivation::setObserver({}); });
        QWidget window;
        window.show();
        const ActivationToken token{QStringLiteral("wayland-token"), QStringLiteral("env_TIME5")};
        {
            const WindowActivation::RequestScope request(token);
            WindowActivation::activateWindow(&window);
        }
        QCOMPARE(spent.size(), 1);
        QVERIFY(spent.first() == token);
        QCOMPARE(qgetenv("XDG_ACTIVATION_TOKEN"), QByteArray("left-by-the-launch"));
        QVERIFY(!qEnvironmentVariableIsSet("DESKTOP_STARTUP_ID"));
        QCOMPARE(_launcher.nextMessage().text, QByteArray("remove: ID=env_TIME5"));
    }

    // An id for a program Corvane launches: unique, and stamped with the
    // server's time (not 0, CurrentTime, which window managers cannot weigh).
    void newIdsAreUniqueAndStamped() {
        const QString first = StartupNotification::newStartupId();
        const QString second = StartupNotification::newStartupId();
        const QRegularExpression form(QStringLiteral("^[^ ]+_TIME([0-9]+)$"));
        const QRegularExpressionMatch firstMatch = form.match(first);
        QVERIFY2(firstMatch.hasMatch(), qPrintable(first));
        QVERIFY(firstMatch.captured(1).toULongLong() > 0);
        QVERIFY(form.match(second).captured(1).toULongLong() >= firstMatch.captured(1).toULongLong());
        QVERIFY(first != second);
    }

    // Qt's X11 platform takes DESKTOP_STARTUP_ID out of the environment as it
    // starts; a second start must still pass it on.
    void secondStartOnX11EndsItsLaunch() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY2(bus.isConnected(), "needs a session bus: run under dbus-run-session");
        RaisingProvider provider;
        CorvaneApplicationService service(provider);
        QVERIFY(bus.registerObject(CorvaneApplicationService::objectPath, &service,
                                   QDBusConnection::ExportScriptableSlots));
        QVERIFY(bus.registerService(CorvaneApplicationService::serviceName));

        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QStringLiteral("second-start_TIME99"));
        second.setProcessEnvironment(environment);
        QSignalSpy finished(&second, &QProcess::finished);
        second.start(QStringLiteral(CORVANE_BIN_DIR "/corvane"), {});
        QVERIFY(finished.wait(90000));
        QCOMPARE(second.exitCode(), 0);

        const LauncherConnection::Message received = _launcher.nextMessage();
        QCOMPARE(received.text, QByteArray("remove: ID=second-start_TIME99"));
        QCOMPARE(_launcher.utf8Property(xcbWindow(provider.window), "_NET_STARTUP_ID"),
                 QByteArray("second-start_TIME99"));
        bus.unregisterService(CorvaneApplicationService::serviceName);
        bus.unregisterObject(CorvaneApplicationService::objectPath);
    }

private:
    LauncherConnection _launcher;
};

int main(int argc, char *argv[]) {
    // The tests' offscreen platform has no startup notification.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    tst_StartupNotification test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_StartupNotification.moc"

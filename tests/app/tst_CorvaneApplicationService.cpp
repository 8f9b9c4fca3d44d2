/*
 * Exercises the D-Bus object that forwards org.freedesktop.Application calls to a services
 * provider, using RecordingProvider to capture what arrives. Each test calls the exported object
 * through gdbus via callGdbus, then checks what the provider recorded: the URI lists it was
 * handed, the reopen flags it was asked about, and how often it showed or raised windows.
 * initTestCase exports the service and claims its bus name once for all tests. init resets the
 * provider before every test, so each test sees only its own calls.
 */
#include "CorvaneApplicationService.h"
#include "CorvaneServicesProvider.h"
#include "GdbusClient.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace corvane;

namespace {

// Records what reaches the provider and fails when told to.
class RecordingProvider : public CorvaneServicesProvider {
public:
    // Appends the list exactly as the service passed it, before any filtering. A message is
    // written only when failure is set; an empty failure leaves *error untouched, so the call
    // counts as success.
    void sendToCorvane(const QStringList &pasteboard, QString *error) override {
        sent << pasteboard;
        if (error && !failure.isEmpty())
            *error = failure;
    }
    // Records the same way as sendToCorvane, but into its own list, so a test can tell the view
    // action from the send path.
    void openInPlistPlainTextViewer(const QStringList &pasteboard, QString *error) override {
        viewed << pasteboard;
        if (error && !failure.isEmpty())
            *error = failure;
    }
    // Records the visibility flag and always answers false. Because of this, every Activate in
    // activateIsTheReopenAndSaysWhetherWindowsShow goes on to bringApplicationWindowForward.
    bool applicationShouldHandleReopen(bool hasVisibleWindows) override {
        reopens << hasVisibleWindows;
        return false;
    }
    void bringApplicationWindowForward() override { ++broughtForward; }
    void terminateForSession() override { ++sessionTerminations; }
    void showMainWindow() override { ++mainWindowShown; }

    // Empty means success. Each row of failuresComeBackAsDBusErrorsWithTheServicesMessage sets it,
    // and init clears it again.
    QString failure;
    QList<QStringList> sent;
    QList<QStringList> viewed;
    QList<bool> reopens;
    int broughtForward = 0;
    int sessionTerminations = 0;
    int mainWindowShown = 0;
};

} // namespace

// The D-Bus face of Corvane, called with gdbus on a private session bus.
class tst_CorvaneApplicationService : public QObject {
    Q_OBJECT

private slots:
    // Exports only the slots marked scriptable, at the service's object path, then claims the
    // well-known name. Both happen once, so every gdbus call in the run reaches the same object.
    void initTestCase() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY2(bus.isConnected(), "needs a session bus: run under dbus-run-session");
        QVERIFY(bus.registerObject(CorvaneApplicationService::objectPath, &_service,
                                   QDBusConnection::ExportScriptableSlots));
        QVERIFY(bus.registerService(CorvaneApplicationService::serviceName));
    }

    // Assigns a fresh RecordingProvider into the existing member, clearing lists, counters and
    // failure, instead of rebuilding _service, which was constructed from this member.
    void init() { _provider = RecordingProvider(); }

    void openHandsTheURIsToTheSendToService() {
        // The web address and the percent-encoded name show that Open hands the URIs over
        // unchanged; filtering them is left to the provider.
        const QStringList uris{"file:///tmp/a.plist", "https://example.com/b.plist", "file:///tmp/My%20c.csv"};
        const GdbusReply reply = callGdbus(QStringLiteral("Open"), {gvariantStringArray(uris), QStringLiteral("{}")});
        QVERIFY(reply.finished);
        QCOMPARE(reply.exitCode, 0);
        // gdbus prints an empty reply tuple as (), meaning Open returned no values.
        QCOMPARE(reply.standardOutput, QStringLiteral("()"));
        QCOMPARE(_provider.sent, QList<QStringList>{uris});
        QVERIFY(_provider.viewed.isEmpty());
        // Open brings the main window up once after a successful send, unlike the scripting action
        // below.
        QCOMPARE(_provider.mainWindowShown, 1);
    }

    // The same service for scripts, which leaves the windows as they are.
    void sendToListActionAddsWithoutShowing() {
        const QStringList uris{"file:///tmp/a.plist", "file:///tmp/b.csv"};
        const GdbusReply reply = callGdbus(QStringLiteral("ActivateAction"),
                                           {QStringLiteral("send-to-list"), "[<" + gvariantStringArray(uris) + ">]",
                                            QStringLiteral("{}")});
        QCOMPARE(reply.exitCode, 0);
        QCOMPARE(_provider.sent, QList<QStringList>{uris});
        QCOMPARE(_provider.mainWindowShown, 0);
    }

    // Rows cover all three calls that reach the provider: Open, view and send-to-list.
    void failuresComeBackAsDBusErrorsWithTheServicesMessage_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("Open") << QStringLiteral("Open")
                              << QStringList{QStringLiteral("['https://example.com/a.plist']"), QStringLiteral("{}")};
        QTest::newRow("view") << QStringLiteral("ActivateAction")
                              << QStringList{QStringLiteral("view"), QStringLiteral("[<['https://example.com/a']>]"),
                                             QStringLiteral("{}")};
        QTest::newRow("send-to-list")
            << QStringLiteral("ActivateAction")
            << QStringList{QStringLiteral("send-to-list"), QStringLiteral("[<['https://example.com/a']>]"),
                           QStringLiteral("{}")};
    }

    void failuresComeBackAsDBusErrorsWithTheServicesMessage() {
        QFETCH(QString, method);
        QFETCH(QStringList, arguments);
        // Any non-empty failure makes the provider write this message. The service must turn it
        // into a D-Bus error whose text names com.corvane.Corvane.Error.Failed and ends with
        // exactly this message.
        _provider.failure = QStringLiteral("Failed to get file urls off the pasteboard.");
        const GdbusReply reply = callGdbus(method, arguments);
        QVERIFY(reply.finished);
        QVERIFY(reply.exitCode != 0);
        QVERIFY2(reply.standardError.contains(QStringLiteral("com.corvane.Corvane.Error.Failed")),
                 qPrintable(reply.standardError));
        QVERIFY2(reply.standardError.endsWith(QStringLiteral("Failed to get file urls off the pasteboard.")),
                 qPrintable(reply.standardError));
        // Nothing joined the list, so nothing comes up.
        QCOMPARE(_provider.mainWindowShown, 0);
    }

    // Rows cover the accepted av shapes: one variant holding a string array, several variants each
    // holding one string, an empty typed array, and a mix where a non-string variant is skipped.
    void viewActionTakesURIsInEitherShape_data() {
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QStringList>("uris");
        QTest::newRow("one array of strings")
            << QStringLiteral("[<['file:///a.plist', 'file:///b.plist']>]")
            << QStringList{"file:///a.plist", "file:///b.plist"};
        QTest::newRow("strings one by one") << QStringLiteral("[<'file:///a.plist'>, <'file:///b.plist'>]")
                                            << QStringList{"file:///a.plist", "file:///b.plist"};
        QTest::newRow("no parameter") << QStringLiteral("@av []") << QStringList{};
        QTest::newRow("numbers are no URIs") << QStringLiteral("[<42>, <['file:///a.plist']>]")
                                             << QStringList{"file:///a.plist"};
    }

    void viewActionTakesURIsInEitherShape() {
        QFETCH(QString, parameter);
        QFETCH(QStringList, uris);
        const GdbusReply reply =
            callGdbus(QStringLiteral("ActivateAction"), {QStringLiteral("view"), parameter, QStringLiteral("{}")});
        QVERIFY(reply.finished);
        QCOMPARE(reply.exitCode, 0);
        // QList<QStringList>{uris} holds one element even when uris is empty. So with @av [] the
        // provider is still expected to be called once, with an empty list.
        QCOMPARE(_provider.viewed, QList<QStringList>{uris});
        QVERIFY(_provider.sent.isEmpty());
    }

    // An action name the service does not know must yield an InvalidArgs error that quotes the
    // name, and must make no provider call.
    void unknownActionIsRefused() {
        const GdbusReply reply = callGdbus(QStringLiteral("ActivateAction"),
                                           {QStringLiteral("explode"), QStringLiteral("@av []"), QStringLiteral("{}")});
        QVERIFY(reply.finished);
        QVERIFY(reply.exitCode != 0);
        QVERIFY2(reply.standardError.contains(QStringLiteral("InvalidArgs")), qPrintable(reply.standardError));
        QVERIFY(reply.standardError.contains(QStringLiteral("“explode”")));
        QVERIFY(_provider.viewed.isEmpty());
    }

    // The session's quit is answered with success and then carried out: the
    // provider is told once, after the reply.
    void quitActionRepliesThenEndsForTheSession() {
        const GdbusReply reply = callGdbus(QStringLiteral("ActivateAction"),
                                           {QStringLiteral("quit"), QStringLiteral("@av []"), QStringLiteral("{}")});
        QVERIFY(reply.finished);
        QCOMPARE(reply.exitCode, 0);
        // QTRY_COMPARE waits for the deferred termination. The 50 ms wait afterwards runs the
        // event loop again, so a duplicate termination would show up as a count of 2.
        QTRY_COMPARE(_provider.sessionTerminations, 1);
        QTest::qWait(50);
        QCOMPARE(_provider.sessionTerminations, 1);
    }

    // Four Activate calls take a window through the states none shown, shown, minimised and
    // hidden. The final check expects the flags false, true, true, false for these four calls, in
    // that order.
    void activateIsTheReopenAndSaysWhetherWindowsShow() {
        QCOMPARE(callGdbus(QStringLiteral("Activate"), {QStringLiteral("{}")}).exitCode, 0);
        QWidget window;
        window.show();
        QCOMPARE(callGdbus(QStringLiteral("Activate"), {QStringLiteral("{}")}).exitCode, 0);
        window.showMinimized();
        QCOMPARE(callGdbus(QStringLiteral("Activate"), {QStringLiteral("{}")}).exitCode, 0);
        window.hide();
        QCOMPARE(callGdbus(QStringLiteral("Activate"), {QStringLiteral("{}")}).exitCode, 0);
        // A minimised window still counts as visible; the reopen rule looks at minimising itself.
        QCOMPARE(_provider.reopens, (QList<bool>{false, true, true, false}));
        // A reopen that shows nothing itself brings the windows forward.
        QCOMPARE(_provider.broughtForward, 4);
    }

    void introspectionNamesTheInterface() {
        // Runs gdbus introspect directly, since the check needs the printed interface rather than
        // a method reply. The expected strings follow gdbus's text format, which has two spaces
        // after "in".
        QProcess gdbus;
        gdbus.start(QStringLiteral("gdbus"), {"introspect", "--session", "--dest", "com.corvane.Corvane",
                                              "--object-path", "/com/corvane/Corvane"});
        QSignalSpy finished(&gdbus, &QProcess::finished);
        // Waits up to 20 s for gdbus to finish.
        QVERIFY(finished.wait(20000));
        const QString text = QString::fromUtf8(gdbus.readAllStandardOutput());
        QVERIFY2(text.contains(QStringLiteral("interface org.freedesktop.Application")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Open(in  as uris,")));
        QVERIFY(text.contains(QStringLiteral("ActivateAction(in  s action_name,")));
        QVERIFY(text.contains(QStringLiteral("Activate(in  a{sv} platform_data")));
    }

private:
    // Declared before _service so it already exists when _service is constructed from it; members
    // are constructed in declaration order.
    RecordingProvider _provider;
    CorvaneApplicationService _service{_provider};
};

// QTEST_MAIN creates a QApplication, which the QWidget in the Activate test needs.
QTEST_MAIN(tst_CorvaneApplicationService)
#include "tst_CorvaneApplicationService.moc"

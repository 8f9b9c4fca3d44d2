/*
 * Runs the real AppDelegate behind the exported CorvaneApplicationService and checks what users
 * would see: files queued in the main view's list, viewer windows, window visibility, activation
 * tokens and shutdown. Requests arrive through gdbus and through separate corvane processes
 * started from CORVANE_BIN_DIR. initTestCase builds the delegate only after settings point at a
 * temporary folder, and registers the service once. init gives each test fresh files and an empty,
 * idle list. Tests rely on running in declaration order: the session quit leaves the delegate
 * quit, and the final test releases the bus name so that another corvane can take it.
 */
#include "AppDelegate.h"
#include "AppTestSupport.h"
#include "CorvaneApplicationService.h"
#include "GdbusClient.h"
#include "PreferencesWindow.h"
#include "WindowActivation.h"

#include "engine/PropertyListTool.h"

#include "mainwindow/CorvaneMainWindow.h"
#include "viewer/PlistPlainTextViewerWindow.h"
#include "viewer/PlistPlainTextViewerWindowController.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QScopeGuard>
#include <QTest>

using namespace corvane;

// Corvane as other programs meet it: the real delegate behind its D-Bus
// object on a private session bus, called by gdbus and by a second `corvane`.
class tst_CorvaneDBus : public QObject {
    Q_OBJECT

private slots:
    // The delegate and service are optionals so their construction can wait until settings are
    // isolated. As plain members they would be constructed along with the test object, before
    // isolateSettings runs.
    void initTestCase() {
        QVERIFY(_settings.isValid());
        isolateSettings(_settings);
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY2(bus.isConnected(), "needs a session bus: run under dbus-run-session");
        _delegate.emplace();
        // Launch finishes before the service is built on the delegate, so the service only ever
        // wraps a launched delegate.
        _delegate->applicationDidFinishLaunching();
        _service.emplace(*_delegate);
        QVERIFY(bus.registerObject(CorvaneApplicationService::objectPath, &*_service,
                                   QDBusConnection::ExportScriptableSlots));
        QVERIFY(bus.registerService(CorvaneApplicationService::serviceName));
    }

    // Replacing the optional deletes the previous test's folder. Clearing the list and the
    // conversion flag keeps files or a flag left by one test from changing the next.
    void init() {
        _files.emplace();
        QVERIFY(_files->isValid());
        content()->clearFilesAction();
        content()->setIsConvertingPlistFilesOperationInProgress(false);
    }

    // Open shows the files where they went: the closed main window comes up.
    // send-to-list, for scripts, only adds them.
    void filesJoinTheList_data() {
        // An empty string selects Open; any other value is sent through ActivateAction.
        QTest::addColumn<QString>("action"); // empty for Open
        QTest::addColumn<bool>("windowComesUp");
        QTest::newRow("Open") << QString() << true;
        QTest::newRow("send-to-list") << QStringLiteral("send-to-list") << false;
    }

    void filesJoinTheList() {
        QFETCH(QString, action);
        QFETCH(bool, windowComesUp);
        const QUrl a = makePlistFile(*_files, QStringLiteral("a.plist"));
        const QUrl b = makePlistFile(*_files, QStringLiteral("My b.plist"));
        // b comes first and the web address sits between the files, so the expected {b, a} shows
        // the web address dropped and the order kept. FullyEncoded turns the space in My b.plist
        // into %20.
        const QString uris = gvariantStringArray(
            {b.toString(QUrl::FullyEncoded), "https://example.com/x.plist", a.toString(QUrl::FullyEncoded)});
        // The window is closed first, so its visibility after the call shows whether the request
        // raised it.
        _delegate->mainWindowController()->close();
        const GdbusReply reply = action.isEmpty()
                                     ? callGdbus(QStringLiteral("Open"), {uris, QStringLiteral("{}")})
                                     : callGdbus(QStringLiteral("ActivateAction"),
                                                 {action, "[<" + uris + ">]", QStringLiteral("{}")});
        QCOMPARE(reply.exitCode, 0);
        QCOMPARE(queuedURLs(content()), (QList<QUrl>{b, a}));
        QCOMPARE(_delegate->mainWindowController()->isVisible(), windowComesUp);
        // The menu item that shows the window is expected to be visible exactly when the window
        // stays closed.
        QCOMPARE(_delegate->showCorvaneWindowMenuItem()->isVisible(), !windowComesUp);
    }

    // Rows where no file URL remains, either a lone web address or an empty list. Each is expected
    // to fail with the same pasteboard message, whether it came through Open or through view.
    void servicesRefuseWithTheirMessages_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("Open: web address only")
            << QStringLiteral("Open") << QStringList{"['https://example.com/Info.plist']", "{}"};
        QTest::newRow("Open: nothing") << QStringLiteral("Open") << QStringList{"@as []", "{}"};
        QTest::newRow("view: web address only")
            << QStringLiteral("ActivateAction") << QStringList{"view", "[<['https://example.com/a.plist']>]", "{}"};
        QTest::newRow("view: no parameter") << QStringLiteral("ActivateAction") << QStringList{"view", "@av []", "{}"};
    }

    void servicesRefuseWithTheirMessages() {
        QFETCH(QString, method);
        QFETCH(QStringList, arguments);
        // The viewer count is taken before the call, so the last check proves a refused view
        // opened no viewer.
        const int viewers = _delegate->plainTextViewerWindowControllers().size();
        const GdbusReply reply = callGdbus(method, arguments);
        QVERIFY(reply.exitCode != 0);
        QVERIFY2(reply.standardError.endsWith(QStringLiteral(
                     "com.corvane.Corvane.Error.Failed: Failed to get file urls off the pasteboard.")),
                 qPrintable(reply.standardError));
        QVERIFY(content()->plistFiles().isEmpty());
        QCOMPARE(_delegate->plainTextViewerWindowControllers().size(), viewers);
    }

    void filesSentDuringAConversionWaitForItsEnd() {
        const QUrl a = makePlistFile(*_files, QStringLiteral("a.plist"));
        const QUrl b = makePlistFile(*_files, QStringLiteral("b.plist"));
        const QUrl c = makePlistFile(*_files, QStringLiteral("c.plist"));
        // While a conversion is flagged, Open still succeeds but nothing enters the list. Clearing
        // the flag releases the held files in call order: c from the first call, then a and b.
        content()->setIsConvertingPlistFilesOperationInProgress(true);
        QCOMPARE(callGdbus(QStringLiteral("Open"), {gvariantStringArray({c.toString()}), "{}"}).exitCode, 0);
        QCOMPARE(callGdbus(QStringLiteral("Open"), {gvariantStringArray({a.toString(), b.toString()}), "{}"}).exitCode,
                 0);
        QVERIFY(content()->plistFiles().isEmpty());
        content()->setIsConvertingPlistFilesOperationInProgress(false);
        QCOMPARE(queuedURLs(content()), (QList<QUrl>{c, a, b}));
    }

    void viewActionOpensOneViewerPerFile() {
        const QUrl a = makePlistFile(*_files, QStringLiteral("view-a.plist"));
        const QUrl b = makePlistFile(*_files, QStringLiteral("view-b.plist"));
        // a is sent twice. The expected {a, b} shows that a duplicate gets no second viewer and
        // that viewers follow first appearance.
        const GdbusReply reply =
            callGdbus(QStringLiteral("ActivateAction"),
                      {"view", "[<" + gvariantStringArray({a.toString(), b.toString(), a.toString()}) + ">]", "{}"});
        QCOMPARE(reply.exitCode, 0);
        QList<QUrl> viewed;
        for (const auto *viewer : _delegate->plainTextViewerWindowControllers())
            viewed << viewer->plistURL();
        QCOMPARE(viewed, (QList<QUrl>{a, b}));
        // Viewers are closed and awaited with QTRY so the next test starts with none open.
        for (auto *viewer : _delegate->plainTextViewerWindowControllers())
            viewer->window()->close();
        QTRY_VERIFY(_delegate->plainTextViewerWindowControllers().isEmpty());
    }

    void activateShowsTheClosedMainWindow() {
        CorvaneMainWindow *window = _delegate->mainWindowController();
        window->close();
        QVERIFY(!window->isVisible());
        QCOMPARE(callGdbus(QStringLiteral("Activate"), {"{}"}).exitCode, 0);
        QVERIFY(window->isVisible());
        QVERIFY(!_delegate->showCorvaneWindowMenuItem()->isVisible());
    }

    // A second `corvane` hands its request to this one and exits 0.
    void secondLaunchForwardsToTheRunningCorvane_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("expect"); // list, viewer, window, error

        // FILE is a placeholder, replaced below by a relative name. A lone web address is expected
        // to make the second start exit with code 1.
        QTest::newRow("files join the list") << QStringList{"FILE"} << 0 << "list";
        QTest::newRow("--view opens viewers") << QStringList{"--view", "FILE"} << 0 << "viewer";
        QTest::newRow("no files shows the main window") << QStringList{} << 0 << "window";
        QTest::newRow("no file URL is an error") << QStringList{"https://example.com/a.plist"} << 1 << "error";
    }

    void secondLaunchForwardsToTheRunningCorvane() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, expect);

        // A relative path, resolved against the second start's working directory.
        makePlistFile(*_files, QStringLiteral("Second Start.plist"));
        arguments.replaceInStrings(QStringLiteral("FILE"), QStringLiteral("Second Start.plist"));
        // The expected URL is built from the absolute path, so a match shows the second start
        // resolved the relative name against its working directory.
        const QUrl file = QUrl::fromLocalFile(_files->filePath(QStringLiteral("Second Start.plist")));
        _delegate->mainWindowController()->close();

        QProcess second;
        // The working directory is the test folder, where Second Start.plist was just written.
        second.setWorkingDirectory(_files->path());
        QSignalSpy finished(&second, &QProcess::finished);
        second.start(QStringLiteral(CORVANE_BIN_DIR "/corvane"), arguments);
        // Waits up to 90 s for the second process to start, forward its request and exit.
        QVERIFY(finished.wait(90000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), exitCode);

        if (expect == QLatin1String("list")) {
            QCOMPARE(queuedURLs(content()), QList<QUrl>{file});
            // Files join the list, and the closed window comes up to show them.
            QVERIFY(_delegate->mainWindowController()->isVisible());
        } else if (expect == QLatin1String("viewer")) {
            QCOMPARE(_delegate->plainTextViewerWindowControllers().size(), 1);
            QCOMPARE(_delegate->plainTextViewerWindowControllers().constFirst()->plistURL(), file);
            _delegate->plainTextViewerWindowControllers().constFirst()->window()->close();
        } else if (expect == QLatin1String("window")) {
            QVERIFY(_delegate->mainWindowController()->isVisible());
        } else {
            // The second start reports on standard error with a corvane: prefix, and nothing may
            // join the list.
            QVERIFY2(second.readAllStandardError().contains("corvane: Failed to get file urls off the pasteboard."),
                     "the error names what went wrong");
            QVERIFY(content()->plistFiles().isEmpty());
        }
        // No viewer may outlive the row; the viewer row closed its window above.
        QTRY_VERIFY(_delegate->plainTextViewerWindowControllers().isEmpty());
    }

    // The launcher's tokens reach the window that the call raises: from a call's
    // platform_data, and from a second start's environment, which passes them on.
    void activationTokensReachTheRaisedWindow_data() {
        QTest::addColumn<QString>("how"); // Activate, Open, view, second start
        QTest::newRow("Activate") << "Activate";
        QTest::newRow("Open") << "Open";
        QTest::newRow("view") << "view";
        QTest::newRow("second start") << "second start";
    }

    void activationTokensReachTheRaisedWindow() {
        QFETCH(QString, how);
        QList<std::pair<QWidget *, ActivationToken>> raises;
        // The observer records each window WindowActivation raises together with the token used,
        // so the test can check both which window was raised and which token it got.
        WindowActivation::setObserver(
            [&](QWidget *window, const ActivationToken &token) { raises.append({window, token}); });
        _delegate->mainWindowController()->close();
        // The row name is part of both token values, so each row's token is distinct. platformData
        // carries them as the a{sv} entries activation-token and desktop-startup-id.
        const ActivationToken token{QStringLiteral("wayland-token-") + how, QStringLiteral("x11-id-") + how};
        const QString platformData =
            QStringLiteral("{'activation-token': <'%1'>, 'desktop-startup-id': <'%2'>}")
                .arg(token.xdgActivationToken, token.desktopStartupId);

        // The main window is expected to be raised in every row except view, where the new
        // viewer's window is.
        QWidget *expected = _delegate->mainWindowController();
        if (how == QLatin1String("Activate")) {
            QCOMPARE(callGdbus(QStringLiteral("Activate"), {platformData}).exitCode, 0);
        } else if (how == QLatin1String("Open")) {
            const QUrl file = makePlistFile(*_files, QStringLiteral("Opened.plist"));
            QCOMPARE(callGdbus(QStringLiteral("Open"), {gvariantStringArray({file.toString()}), platformData}).exitCode,
                     0);
            QCOMPARE(queuedURLs(content()), QList<QUrl>{file});
        } else if (how == QLatin1String("view")) {
            const QUrl file = makePlistFile(*_files, QStringLiteral("Viewed.plist"));
            QCOMPARE(callGdbus(QStringLiteral("ActivateAction"),
                               {QStringLiteral("view"), QStringLiteral("[<['%1']>]").arg(file.toString()),
                                platformData})
                         .exitCode,
                     0);
            expected = _delegate->plainTextViewerWindowControllers().constFirst()->window();
        } else {
            QProcess second;
            // The second start receives the tokens only through its environment, so the check
            // below shows it passed them on in its call.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), token.xdgActivationToken);
            environment.insert(QStringLiteral("DESKTOP_STARTUP_ID"), token.desktopStartupId);
            second.setProcessEnvironment(environment);
            QSignalSpy finished(&second, &QProcess::finished);
            second.start(QStringLiteral(CORVANE_BIN_DIR "/corvane"), {});
            QVERIFY(finished.wait(90000));
            QCOMPARE(second.exitCode(), 0);
        }
        QVERIFY(expected->isVisible());
        // One request must cause exactly one raise, and that raise must carry the whole token.
        QCOMPARE(raises.size(), 1);
        QCOMPARE(raises.first().first, expected);
        QCOMPARE(raises.first().second, token);
        // A token serves one request: a later raise has none.
        raises.clear();
        // Showing preferences afterwards raises once more, this time with an empty token.
        // XDG_ACTIVATION_TOKEN also stays empty in this process, so the token was not kept for
        // reuse.
        _delegate->showPreferencesWindow();
        QCOMPARE(raises.size(), 1);
        QVERIFY(raises.first().second.isEmpty());
        QVERIFY(qEnvironmentVariableIsEmpty("XDG_ACTIVATION_TOKEN"));

        // Removes the observer before the local raises list it captures goes out of scope.
        WindowActivation::setObserver(nullptr);
        _delegate->preferencesWindowController()->close();
        for (auto *viewer : _delegate->plainTextViewerWindowControllers())
            viewer->window()->close();
        QTRY_VERIFY(_delegate->plainTextViewerWindowControllers().isEmpty());
    }

    // The session's quit during a conversion (as at logout) asks nothing and
    // replies success: the run is stopped, its tools ended, its folder gone.
    // (Next to last: afterwards this delegate has quit.)
    void sessionQuitStopsAConversionWithoutAsking() {
        const QString jobs = _files->filePath(QStringLiteral("jobs"));
        const QString pids = _files->filePath(QStringLiteral("pids"));
        QVERIFY(QDir().mkpath(jobs));
        const QByteArray savedTemp = qgetenv("TMPDIR");
        // TMPDIR points at jobs, so the conversion's working folder appears there and can be
        // counted. The endless tool gets the pids path, which notedProcessIds reads back.
        qputenv("TMPDIR", QFile::encodeName(jobs));
        PropertyListTool::setToolPathOverride(writeEndlessTool(*_files, pids));
        // Restores the tool path and TMPDIR even when a check fails early, so the remaining test
        // does not run the endless tool.
        const auto restore = qScopeGuard([&] {
            PropertyListTool::setToolPathOverride({});
            qputenv("TMPDIR", savedTemp);
        });
        int exits = 0;
        // Replaces the real exit with a counter, so quitting ends neither this process nor the
        // delegate object.
        _delegate->setApplicationExit([&exits] { ++exits; });
        // HeldOpenPanel collects any question the run would ask; the check below expects none.
        HeldOpenPanel answers;
        content()->setAlertsAndPanels(&answers);
        const auto unset = qScopeGuard([&] { content()->setAlertsAndPanels(nullptr); });
        const QList<QUrl> files{makePlistFile(*_files, QStringLiteral("a.plist"))};
        content()->addPlistFilesForURLs(files);
        content()->convertButtonAction();
        // Waits up to 30 s until the tool has noted a process id, so the conversion is under way
        // with exactly one working folder.
        QTRY_VERIFY_WITH_TIMEOUT(!notedProcessIds(pids).isEmpty(), 30000);
        QCOMPARE(folderEntries(jobs).size(), 1);

        QCOMPARE(callGdbus(QStringLiteral("ActivateAction"), {"quit", "@av []", "{}"}).exitCode, 0);
        // quit must be answered with success, and the exit hook must run exactly once.
        QTRY_COMPARE(exits, 1);
        // Done before Corvane ends.
        QVERIFY2(folderEntries(jobs).isEmpty(), qPrintable(folderEntries(jobs).join(u',')));
        // Each noted tool process is polled until it no longer runs.
        for (const qint64 pid : notedProcessIds(pids))
            QTRY_VERIFY2(!isProcessRunning(pid), qPrintable(QString::number(pid)));
        QVERIFY(answers.questions.isEmpty());
        QTRY_VERIFY(!content()->isConvertingPlistFilesOperationInProgress());
        // The stopped run leaves its files queued.
        QCOMPARE(queuedURLs(content()), files);
    }

    // Last: this process gives up the name, and a real first Corvane takes it.
    void firstCorvaneOwnsTheNameAndQuitsOnRequest() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Releases the name and the object so the corvane started below can become the first
        // instance and own them.
        QVERIFY(bus.unregisterService(CorvaneApplicationService::serviceName));
        bus.unregisterObject(CorvaneApplicationService::objectPath);

        QProcess first;
        QSignalSpy finished(&first, &QProcess::finished);
        first.start(QStringLiteral(CORVANE_BIN_DIR "/corvane"));
        // Waits up to 90 s for the new process to claim the name, then checks that it is still
        // running and has not exited.
        QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(CorvaneApplicationService::serviceName), 90000);
        QCOMPARE(first.state(), QProcess::Running);

        const QUrl a = makePlistFile(*_files, QStringLiteral("a.plist"));
        QCOMPARE(callGdbus(QStringLiteral("Open"), {gvariantStringArray({a.toString()}), "{}"}).exitCode, 0);
        QCOMPARE(callGdbus(QStringLiteral("Activate"), {"{}"}).exitCode, 0);
        QCOMPARE(callGdbus(QStringLiteral("ActivateAction"), {"quit", "@av []", "{}"}).exitCode, 0);
        // Corvane may have ended while the call above waited for gdbus (its
        // wait runs the event loop, which delivers `finished` then).
        QVERIFY(!finished.isEmpty() || finished.wait(90000));
        // A normal exit with code 0 shows that quit ended the process.
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
    }

    void cleanupTestCase() {
        // The service is released before the delegate it was built on.
        _service.reset();
        _delegate.reset();
    }

private:
    CorvaneMainViewController *content() const { return _delegate->mainViewController(); }

    // Created along with the test object, so it is already valid when initTestCase checks it.
    QTemporaryDir _settings;
    std::optional<QTemporaryDir> _files;
    std::optional<AppDelegate> _delegate;
    std::optional<CorvaneApplicationService> _service;
};

QTEST_MAIN(tst_CorvaneDBus)
#include "tst_CorvaneDBus.moc"

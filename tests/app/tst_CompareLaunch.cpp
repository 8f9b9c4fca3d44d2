// Comparing from the desktop program's entry points: File › Compare With… in
// a viewer, and `corvane --compare A B`, which returns only once its compare
// window has closed, whether it opens the window itself or hands the request
// to the running Corvane over D-Bus.
#include "AppDelegate.h"
#include "AppTestSupport.h"
#include "CompareService.h"
#include "CorvaneApplicationService.h"

#include "viewer/PlistPlainTextViewerWindow.h"
#include "viewer/PlistPlainTextViewerWindowController.h"
#include "viewer/compare/CompareWindow.h"
#include "viewer/compare/DifferencesModel.h"

#include <QAction>
#include <QDBusConnection>
#include <QLineEdit>
#include <QDBusConnectionInterface>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace corvane;

class tst_CompareLaunch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(_settings.isValid());
        QVERIFY(_files.isValid());
        isolateSettings(_settings);
        _a = makePlistFile(_files, QStringLiteral("a.plist"));
        _b = makePlistFile(_files, QStringLiteral("b.plist"));
        _delegate.emplace();
        _delegate->applicationDidFinishLaunching();
    }

    // The viewer's File menu holds Compare With… (Ctrl+Shift+D); the panel's
    // file becomes B, the viewer's list A. A cancelled panel opens nothing.
    void compareWithFromAViewer() {
        _delegate->showPlistPlainTextViewerForURL(_a);
        QCOMPARE(_delegate->plainTextViewerWindowControllers().size(), 1);
        PlistPlainTextViewerWindowController *viewer = _delegate->plainTextViewerWindowControllers().constFirst();
        QAction *compareWith = viewer->window()->compareWithAction();
        QCOMPARE(compareWith->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+D")));
        auto *fileMenu = viewer->window()->findChild<QMenu *>(QStringLiteral("fileMenu"));
        QVERIFY(fileMenu);
        QVERIFY(fileMenu->actions().contains(compareWith));

        QList<QWidget *> panelParents;
        QUrl answer;
        _delegate->setComparePanelRunner([&](QWidget *parent) {
            panelParents << parent;
            return answer;
        });
        compareWith->trigger();
        QCOMPARE(panelParents.size(), 1);
        QVERIFY(_delegate->compareWindows().isEmpty());

        answer = _b;
        compareWith->trigger();
        QCOMPARE(_delegate->compareWindows().size(), 1);
        CompareWindow *window = _delegate->compareWindows().constFirst();
        QVERIFY(window->isVisible());
        QVERIFY(window->windowTitle().contains(QStringLiteral("a.plist")));
        QVERIFY(window->windowTitle().contains(QStringLiteral("b.plist")));
        QVERIFY(window->findChild<QMenuBar *>());
        QSignalSpy finished(window, &CompareWindow::comparisonFinished);
        QVERIFY(finished.wait(20000));
        QCOMPARE(window->differencesModel()->rowCount(), 0);

        // Escape clears the find field first, then closes the window, which is then gone.
        QSignalSpy destroyed(window, &QObject::destroyed);
        QVERIFY(QTest::qWaitForWindowActive(window));
        window->findField()->setFocus();
        QTest::keyClicks(window->findField(), QStringLiteral("name"));
        QTest::keyClick(window->findField(), Qt::Key_Escape);
        QCOMPARE(window->findField()->text(), QString());
        QVERIFY(window->isVisible());
        QTest::keyClick(window->findField(), Qt::Key_Escape);
        QTRY_COMPARE(destroyed.size(), 1);
        viewer->window()->close();
        QTRY_VERIFY(_delegate->plainTextViewerWindowControllers().isEmpty());
    }

    // A second `corvane --compare` hands the files to this Corvane and waits
    // until the compare window it asked for closes; a wrong start fails at once.
    void secondStartWaitsForItsWindow() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY2(bus.isConnected(), "needs a session bus: run under dbus-run-session");
        CorvaneApplicationService service(*_delegate);
        CompareService compare([this](const QStringList &uris, QString *error) -> QObject * {
            return _delegate->openCompareWindowForURIs(uris, error);
        });
        QVERIFY(bus.registerObject(CorvaneApplicationService::objectPath, &service,
                                   QDBusConnection::ExportScriptableSlots));
        QVERIFY(bus.registerObject(CompareService::objectPath, &compare, QDBusConnection::ExportScriptableSlots));
        QVERIFY(bus.registerService(CorvaneApplicationService::serviceName));
        const auto unregister = qScopeGuard([&bus] {
            bus.unregisterService(CorvaneApplicationService::serviceName);
            bus.unregisterObject(CorvaneApplicationService::objectPath);
            bus.unregisterObject(CompareService::objectPath);
        });

        QProcess wrong;
        wrong.setWorkingDirectory(_files.path());
        wrong.start(QStringLiteral(CORVANE_BIN_DIR "/corvane"), {QStringLiteral("--compare"), QStringLiteral("a.plist")});
        QVERIFY(wrong.waitForFinished(90000));
        QCOMPARE(wrong.exitCode(), 2);
        QVERIFY(wrong.readAllStandardError().contains("--compare takes two files"));
        QVERIFY(std::all_of(_delegate->compareWindows().begin(), _delegate->compareWindows().end(),
                            [](const QPointer<CompareWindow> &window) { return window.isNull(); }));

        QProcess second;
        second.setWorkingDirectory(_files.path());
        QSignalSpy finished(&second, &QProcess::finished);
        second.start(QStringLiteral(CORVANE_BIN_DIR "/corvane"),
                     {QStringLiteral("--compare"), QStringLiteral("a.plist"), QStringLiteral("b.plist")});
        QTRY_VERIFY_WITH_TIMEOUT(!_delegate->compareWindows().isEmpty() && _delegate->compareWindows().constLast(), 90000);
        CompareWindow *window = _delegate->compareWindows().constLast();
        QVERIFY(window->windowTitle().contains(QStringLiteral("a.plist")));
        // Long after the window opened, the second start still waits.
        QVERIFY(!finished.wait(1500));
        QCOMPARE(second.state(), QProcess::Running);

        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 30000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(_delegate->compareWindows().constLast().isNull());
    }

    // The first Corvane started to compare shows only the compare window and
    // keeps running while it is open; it serves the bus meanwhile, and ends
    // with the window.
    void firstStartComparesAndWaits() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(!bus.interface()->isServiceRegistered(CorvaneApplicationService::serviceName));
        QProcess first;
        first.setWorkingDirectory(_files.path());
        QSignalSpy finished(&first, &QProcess::finished);
        first.start(QStringLiteral(CORVANE_BIN_DIR "/corvane"),
                    {QStringLiteral("--compare"), QStringLiteral("a.plist"), QStringLiteral("b.plist")});
        QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(CorvaneApplicationService::serviceName), 90000);
        QVERIFY(!finished.wait(1000));
        QCOMPARE(first.state(), QProcess::Running);
        // Quitting closes the compare window with everything else.
        QDBusMessage quit = QDBusMessage::createMethodCall(
            CorvaneApplicationService::serviceName, CorvaneApplicationService::objectPath,
            CorvaneApplicationService::interfaceName, QStringLiteral("ActivateAction"));
        quit << QStringLiteral("quit") << QVariantList{} << QVariantMap{};
        bus.asyncCall(quit);
        QVERIFY(!finished.isEmpty() || finished.wait(30000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
    }

    void cleanupTestCase() { _delegate.reset(); }

private:
    QTemporaryDir _settings;
    QTemporaryDir _files;
    QUrl _a;
    QUrl _b;
    std::optional<AppDelegate> _delegate;
};

QTEST_MAIN(tst_CompareLaunch)
#include "tst_CompareLaunch.moc"

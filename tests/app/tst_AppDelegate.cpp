/*
 * Drives the application delegate under QtTest, checking what a user would see. Each slot builds a
 * fresh AppDelegate and usually calls applicationDidFinishLaunching to create the main window and
 * menu bar. It then works windows, menu actions, keys and the service entry points, and checks
 * visibility, lists and dialogs. init runs before every slot: it isolates settings and gives the
 * slot an empty folder for the plist files that makePlistFile creates. Questions and panels go
 * through AlertsAndPanels objects installed with setAlertsAndPanels, so answers are scripted. The
 * conversion slots swap the property list tool path and TMPDIR, and a scope guard restores both.
 */
#include "AppDelegate.h"
#include "AppTestSupport.h"
#include "engine/PlistFileConverter.h"
#include "engine/PropertyListTool.h"
#include "ApplicationIcon.h"
#include "CorvaneApplicationService.h"
#include "ModalAlertRecorder.h"
#include "PreferencesWindow.h"
#include "ViewerOpenPanel.h"

#include "mainwindow/CorvaneMainWindow.h"
#include "mainwindow/ProgressViewController.h"
#include "viewer/PlistPlainTextViewerWindow.h"
#include "viewer/PlistPlainTextViewerWindowController.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScopeGuard>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>

using namespace corvane;

namespace {

// The desktop's own alerts and panels, with the question whether to quit
// asked of the test.
class DesktopDialogsScriptedQuestions : public corvane::AlertsAndPanels {
public:
    // Message text of every quit or stop confirmation asked, in order; the failure slot expects
    // the same question twice, once from the alert and once from the save panel.
    QStringList questions;
    // Counts modal alerts so the failure slot can check that exactly one failure alert came.
    int alerts = 0;
    int savePanels = 0;

    // Beeps are dropped so a scripted run makes no sound.
    void beep() override {}
    // Counts the alert, then hands it to the shared desktop implementation, so a real modal alert
    // with its own event loop appears and the slot's timer must close it.
    void runModalAlert(const Alert &alert) override {
        ++alerts;
        DesktopAlertsAndPanels::shared().runModalAlert(alert);
    }
    // Records the question and always declines, so a run under this object never quits and the
    // exit counter stays at zero.
    bool runModalConfirmation(const Alert &alert, const QString &) override {
        questions << alert.messageText;
        return false;
    }
    // Completes at once with no URLs, which the caller sees as a cancelled open panel.
    void beginOpenPanel(QWidget *, std::function<void(const QList<QUrl> &)> completion) override { completion({}); }
    // Counts the save panel and forwards it, with the same completion, to the real desktop save
    // panel, which the slot's timer later rejects.
    void beginSavePanel(QWidget *window, const SavePanel &panel,
                        std::function<void(const std::optional<QUrl> &)> completion) override {
        ++savePanels;
        DesktopAlertsAndPanels::shared().beginSavePanel(window, panel, std::move(completion));
    }
    // Revealing files in the file viewer is ignored.
    void revealInFileViewer(const QList<QUrl> &) override {}
};

}  // namespace

// QtTest calls init before each private slot, and calls each slot with a _data companion once per
// row of that table.
class tst_AppDelegate : public QObject {
    Q_OBJECT

private slots:
    // The settings folder is a member made once for the whole object, so init only checks it and
    // hands it to isolateSettings again. Emplacing _files destroys the previous QTemporaryDir,
    // which removes its folder by default, so each slot starts with an empty folder for plist
    // files.
    void init() {
        QVERIFY(_settings.isValid());
        isolateSettings(_settings);
        _files.emplace();
        QVERIFY(_files->isValid());
    }

    void launchShowsTheMainWindowWhichOutlivesItsClosing() {
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        CorvaneMainWindow *window = delegate.mainWindowController();
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Corvane"));
        // The Window menu's item that shows the main window is hidden while that window is
        // visible, and shows only after it closes.
        QVERIFY(!delegate.showCorvaneWindowMenuItem()->isVisible());
        // Closing the last window must not end the application, which is what lets the main window
        // be closed and later brought back.
        QVERIFY(!QApplication::quitOnLastWindowClosed());

        const QUrl file = makePlistFile(*_files, QStringLiteral("Info.plist"));
        // The service takes URL strings, as a pasteboard would give them, and a null error
        // pointer.
        delegate.sendToCorvane({file.toString()}, nullptr);
        QCOMPARE(queuedURLs(delegate.mainViewController()), QList<QUrl>{file});

        // Minimising is not closing.
        window->showMinimized();
        QVERIFY(!delegate.showCorvaneWindowMenuItem()->isVisible());

        // Closing hides the window, but the controller keeps the same object, so its queued file
        // must survive.
        window->close();
        QVERIFY(!window->isVisible());
        QVERIFY(delegate.showCorvaneWindowMenuItem()->isVisible());

        // Triggering the menu item must return the same window pointer, shown and no longer
        // minimised, with the file list kept, as checked below.
        delegate.showCorvaneWindowMenuItem()->trigger();
        QCOMPARE(delegate.mainWindowController(), window);
        QVERIFY(window->isVisible());
        QVERIFY(!window->isMinimized());
        QVERIFY(!delegate.showCorvaneWindowMenuItem()->isVisible());
        QCOMPARE(queuedURLs(delegate.mainViewController()), QList<QUrl>{file});
    }

    // Each row gives the state before reopen and the expected result. A reopen is handled, and the
    // main window shown, only when no window is on screen unminimised; for example "only a
    // minimised viewer" expects true and a visible main window. With a viewer showing, "a viewer
    // shows, main minimised" expects false and the main window left minimised.
    void reopenShowsTheMainWindowOnlyWhenNothingElseShows_data() {
        QTest::addColumn<QString>("mainWindow"); // closed, visible, minimised
        QTest::addColumn<QString>("viewer");     // none, visible, minimised
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("mainWindowAfter");

        QTest::newRow("no window at all") << "closed" << "none" << true << "visible";
        QTest::newRow("only the minimised main window") << "minimised" << "none" << true << "visible";
        QTest::newRow("only a minimised viewer") << "closed" << "minimised" << true << "visible";
        QTest::newRow("everything minimised") << "minimised" << "minimised" << true << "visible";
        QTest::newRow("a viewer shows") << "closed" << "visible" << false << "closed";
        QTest::newRow("a viewer shows, main minimised") << "minimised" << "visible" << false << "minimised";
        QTest::newRow("main window shows") << "visible" << "none" << false << "visible";
        QTest::newRow("main window shows beside a minimised viewer") << "visible" << "minimised" << false
                                                                     << "visible";
    }

    // Row words are compared as plain strings, so a misspelt state in the table silently falls
    // into the last branch of each chain below.
    void reopenShowsTheMainWindowOnlyWhenNothingElseShows() {
        QFETCH(QString, mainWindow);
        QFETCH(QString, viewer);
        QFETCH(bool, handled);
        QFETCH(QString, mainWindowAfter);

        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        CorvaneMainWindow *window = delegate.mainWindowController();
        // The viewer is opened before the main window is closed or minimised, so the main window's
        // state is the last change made.
        if (viewer != QLatin1String("none")) {
            delegate.showPlistPlainTextViewerForURL(makePlistFile(*_files, QStringLiteral("Viewed.plist")));
            QWidget *viewerWindow = delegate.plainTextViewerWindowControllers().constFirst()->window();
            if (viewer == QLatin1String("minimised"))
                viewerWindow->showMinimized();
        }
        if (mainWindow == QLatin1String("closed"))
            window->close();
        else if (mainWindow == QLatin1String("minimised"))
            window->showMinimized();

        // The flag comes from the application service's own count of visible windows, the same
        // value the platform's reopen would pass.
        QCOMPARE(delegate.applicationShouldHandleReopen(CorvaneApplicationService::hasVisibleWindows()), handled);
        // A closed main window stays hidden after an unhandled reopen, and its menu item stays
        // offered.
        if (mainWindowAfter == QLatin1String("closed")) {
            QVERIFY(!window->isVisible());
            QVERIFY(delegate.showCorvaneWindowMenuItem()->isVisible());
        } else {
            QVERIFY(window->isVisible());
            QCOMPARE(window->isMinimized(), mainWindowAfter == QLatin1String("minimised"));
        }
    }

    void menusOfferTheCommandsWithTheirShortcuts() {
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        QMenuBar *bar = delegate.menuBar();
        // The main window carries the delegate's menu bar object itself, not a copy.
        QCOMPARE(delegate.mainWindowController()->menuBar(), bar);
        auto *fileMenu = bar->findChild<QMenu *>(QStringLiteral("fileMenu"));
        auto *windowMenu = bar->findChild<QMenu *>(QStringLiteral("windowMenu"));
        QVERIFY(fileMenu && windowMenu);

        QStringList items;
        // Each action becomes one string: "-" for a separator, else its text, a space and the
        // portable shortcut text, such as "&Convert Ctrl+Return".
        for (const QAction *action : fileMenu->actions())
            items << (action->isSeparator() ? QStringLiteral("-")
                                            : action->text() + QLatin1Char(' ') + action->shortcut().toString());
        QCOMPARE(items, (QStringList{"&Add Files… Ctrl+O", "Open in &Viewer… Ctrl+Shift+O", "-", "&Convert Ctrl+Return",
                                     "-", "&Preferences… Ctrl+,", "-", "&Quit Corvane Ctrl+Q"}));
        // The item that brings the main window back is always first in the Window menu.
        QCOMPARE(windowMenu->actions().constFirst(), delegate.showCorvaneWindowMenuItem());
        // The main view's own actions, so each shortcut exists once in the window.
        CorvaneMainViewController *content = delegate.mainViewController();
        // Index 3 is Convert because index 2 is the separator; both must be the main view
        // controller's own QAction objects.
        QCOMPARE(fileMenu->actions().at(0), content->addFilesAction());
        QCOMPARE(fileMenu->actions().at(3), content->convertAction());
    }

    // With the main window closed, a viewer or the preferences still lead home.
    void everyWindowCarriesTheApplicationMenus_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("viewer") << "viewer";
        QTest::newRow("preferences") << "preferences";
    }

    // The Window menu must bring the main window back from any other window, and Add Files there
    // must use the main window.
    void everyWindowCarriesTheApplicationMenus() {
        QFETCH(QString, window);
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        // The panel is held open, so the Ctrl+O at the end leaves a sheet attached that the slot
        // can see and then cancel.
        HeldOpenPanel panel;
        delegate.mainViewController()->setAlertsAndPanels(&panel);
        QWidget *other = nullptr;
        if (window == QLatin1String("viewer")) {
            delegate.showPlistPlainTextViewerForURL(makePlistFile(*_files, QStringLiteral("a.plist")));
            other = delegate.plainTextViewerWindowControllers().constFirst()->window();
        } else {
            delegate.showPreferencesWindow();
            other = delegate.preferencesWindowController();
        }
        CorvaneMainWindow *mainWindow = delegate.mainWindowController();
        // The main window is closed first, so the other window must serve the menus alone.
        mainWindow->close();
        other->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(other));

        // The other window has a menu bar of its own, which must be shown, not hidden.
        auto *bar = other->findChild<QMenuBar *>();
        QVERIFY(bar && bar->isVisible());
        QStringList titles;
        for (const QAction *menu : bar->actions())
            titles << menu->text();
        QCOMPARE(titles, (QStringList{"&File", "&Window"}));
        auto *fileMenu = bar->findChild<QMenu *>(QStringLiteral("fileMenu"));
        QStringList items;
        for (const QAction *action : fileMenu->actions())
            items << (action->isSeparator() ? QStringLiteral("-")
                                            : action->text() + QLatin1Char(' ') + action->shortcut().toString());
        // Outside the main window the File menu has no Convert, and it gains Close Window between
        // Preferences and Quit.
        QStringList expectedItems{"&Add Files… Ctrl+O", "Open in &Viewer… Ctrl+Shift+O", "-", "&Preferences… Ctrl+,",
                                  "-", "&Close Window Ctrl+W", "-", "&Quit Corvane Ctrl+Q"};
        // A viewer adds its own Compare With….
        if (window == QLatin1String("viewer"))
            expectedItems.insert(2, QStringLiteral("Co&mpare With… Ctrl+Shift+D"));
        QCOMPARE(items, expectedItems);

        // Alt+W opens Window; its first item, chosen by keyboard, brings the main window back.
        QTest::keyClick(other, Qt::Key_W, Qt::AltModifier);
        auto *windowMenu = bar->findChild<QMenu *>(QStringLiteral("windowMenu"));
        QTRY_COMPARE(QApplication::activePopupWidget(), windowMenu);
        // The show-main-window item is first, so it is the active action as soon as the menu opens
        // by keyboard.
        QCOMPARE(windowMenu->activeAction(), delegate.showCorvaneWindowMenuItem());
        // Return triggers the active action, which must show the main window and hide its own menu
        // item.
        QTest::keyClick(windowMenu, Qt::Key_Return);
        QTRY_VERIFY(mainWindow->isVisible());
        QVERIFY(!delegate.showCorvaneWindowMenuItem()->isVisible());

        // Add Files… here puts the panel on the main window, brought back for it.
        mainWindow->close();
        other->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(other));
        // Ctrl+O pressed in the other window must reach the main view's add files action, which
        // shows the main window and attaches the open panel sheet to it.
        QTest::keyClick(other, Qt::Key_O, Qt::ControlModifier);
        QVERIFY(mainWindow->isVisible());
        QVERIFY(delegate.mainViewController()->isOpenPanelSheetAttached());
        // Cancelling releases the held sheet, and clearing the panel object keeps the controller
        // from using the local after the slot returns.
        panel.cancel();
        delegate.mainViewController()->setAlertsAndPanels(nullptr);
    }

    // Bringing the application forward prefers the main window and otherwise picks the viewer
    // activated last that is not minimised.
    void activateBringsForwardTheMainWindowElseTheLastActiveOne() {
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        CorvaneMainWindow *mainWindow = delegate.mainWindowController();
        // Two files in one call open two viewer windows in the order given, a then b.
        delegate.openInPlistPlainTextViewer({makePlistFile(*_files, QStringLiteral("a.plist")).toString(),
                                             makePlistFile(*_files, QStringLiteral("b.plist")).toString()},
                                            nullptr);
        QWidget *a = delegate.plainTextViewerWindowControllers().at(0)->window();
        QWidget *b = delegate.plainTextViewerWindowControllers().at(1)->window();
        // Returns whether the window really became active, since activation goes through the
        // window system.
        const auto activate = [](QWidget *window) {
            window->activateWindow();
            return QTest::qWaitForWindowActive(window);
        };
        // Each step first checks that a reopen is not handled, because windows are visible, and
        // then asks the delegate to bring a window forward.
        const auto activateService = [&] {
            QVERIFY(!delegate.applicationShouldHandleReopen(CorvaneApplicationService::hasVisibleWindows()));
            delegate.bringApplicationWindowForward();
        };

        // The main window, open behind the viewers, comes first.
        QVERIFY(activate(b));
        activateService();
        QTRY_COMPARE(QApplication::activeWindow(), mainWindow);
        // Without it, the viewer that was active last, not the first one opened.
        mainWindow->close();
        // a, then b, makes b the last active; the first one opened, a, must not win.
        QVERIFY(activate(a));
        QVERIFY(activate(b));
        activateService();
        QTRY_COMPARE(QApplication::activeWindow(), b);
        // A minimised one is passed over.
        b->showMinimized();
        activateService();
        QTRY_COMPARE(QApplication::activeWindow(), a);
    }

    // builtIn selects the expected picture: the application's built-in icon, or else the PNG
    // installed in the temporary theme.
    void everyWindowShowsTheApplicationIcon_data() {
        QTest::addColumn<QString>("installed"); // the icon in the theme: none, png or svg
        QTest::addColumn<bool>("builtIn");
        QTest::newRow("installed") << "png" << false;
        QTest::newRow("not installed") << "none" << true;
        // Without Qt's SVG support the installed SVG cannot be drawn.
        QTest::newRow("installed but not drawable") << "svg" << true;
    }

    void everyWindowShowsTheApplicationIcon() {
        QFETCH(QString, installed);
        QFETCH(bool, builtIn);
        // A private icon theme in a temporary folder, so the result does not depend on the icons
        // installed on the machine.
        QTemporaryDir icons;
        const QString theme = icons.filePath(QStringLiteral("hicolor"));
        QVERIFY(QDir().mkpath(theme + QStringLiteral("/32x32/apps")));
        QVERIFY(QDir().mkpath(theme + QStringLiteral("/scalable/apps")));
        QFile index(theme + QStringLiteral("/index.theme"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        // The index declares a fixed 32 pixel folder and a scalable one, the two folders that
        // QIcon theme lookup will search.
        index.write("[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps,scalable/apps\n\n"
                    "[32x32/apps]\nSize=32\nType=Fixed\n\n[scalable/apps]\nSize=128\nType=Scalable\n");
        index.close();
        if (installed == QLatin1String("png")) {
            // A solid red 32 by 32 PNG, easy to tell apart from the built-in icon when pixels are
            // compared.
            QPixmap red(32, 32);
            red.fill(Qt::red);
            QVERIFY(red.save(theme + QStringLiteral("/32x32/apps/com.corvane.Corvane.png")));
        } else if (installed == QLatin1String("svg")) {
            // Copies the project's own SVG icon into the scalable folder; the row expects the
            // built-in icon because this SVG cannot be drawn here.
            QVERIFY(QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/resources/icons/com.corvane.Corvane.svg"),
                                theme + QStringLiteral("/scalable/apps/com.corvane.Corvane.svg")));
        }
        // Theme search paths and theme name are global to the process, so they are saved here and
        // put back at the end of the slot.
        const QStringList searchPaths = QIcon::themeSearchPaths();
        const QString themeName = QIcon::themeName();
        QIcon::setThemeSearchPaths({icons.path()});
        QIcon::setThemeName(QStringLiteral("hicolor"));

        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        delegate.showPlistPlainTextViewerForURL(makePlistFile(*_files, QStringLiteral("a.plist")));
        delegate.showPreferencesWindow();
        // The expected image comes from the same 32 pixel size that every window icon is rendered
        // at below.
        const QImage expected = (builtIn ? ApplicationIcon::builtInIcon() : QIcon(theme + QStringLiteral(
                                                                                "/32x32/apps/com.corvane.Corvane.png")))
                                    .pixmap(32)
                                    .toImage();
        QVERIFY(!expected.isNull());
        // The main window, the first viewer and the preferences window must all show the same
        // icon.
        for (QWidget *window : QList<QWidget *>{delegate.mainWindowController(),
                                                delegate.plainTextViewerWindowControllers().constFirst()->window(),
                                                delegate.preferencesWindowController()}) {
            const QImage shown = window->windowIcon().pixmap(32).toImage();
            QVERIFY2(!shown.isNull(), qPrintable(window->objectName()));
            // Both images are converted to ARGB32 so that different pixel formats of equal
            // pictures still compare equal.
            QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
        }
        QIcon::setThemeSearchPaths(searchPaths);
        QIcon::setThemeName(themeName);
    }

    // Add Files is enabled only in the idle row; a running conversion, an attached sheet or both
    // disable it.
    void addFilesIsEnabledOnlyWhileNoConversionRunsAndNoSheetIsUp_data() {
        QTest::addColumn<bool>("converting");
        QTest::addColumn<bool>("sheetAttached");
        QTest::addColumn<bool>("addFilesEnabled");
        QTest::newRow("idle") << false << false << true;
        QTest::newRow("converting") << true << false << false;
        QTest::newRow("sheet attached") << false << true << false;
        QTest::newRow("both") << true << true << false;
    }

    // Only Add Files depends on these states; every other application action stays valid
    // throughout.
    void addFilesIsEnabledOnlyWhileNoConversionRunsAndNoSheetIsUp() {
        QFETCH(bool, converting);
        QFETCH(bool, sheetAttached);
        QFETCH(bool, addFilesEnabled);

        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        CorvaneMainViewController *content = delegate.mainViewController();
        HeldOpenPanel panel;
        // The held panel keeps the sheet up once attached, so the attached state can be checked
        // before the menu is validated.
        content->setAlertsAndPanels(&panel);
        if (sheetAttached)
            content->attachOpenPanel();
        QCOMPARE(content->isOpenPanelSheetAttached(), sheetAttached);
        content->setIsConvertingPlistFilesOperationInProgress(converting);

        auto *fileMenu = delegate.menuBar()->findChild<QMenu *>(QStringLiteral("fileMenu"));
        // The menu's aboutToShow is emitted by hand, as if the File menu were opening, before the
        // enabled state is read.
        emit fileMenu->aboutToShow();
        // validateMenuItem and the action's own enabled flag must agree for Add Files.
        QCOMPARE(delegate.validateMenuItem(content->addFilesAction()), addFilesEnabled);
        QCOMPARE(content->addFilesAction()->isEnabled(), addFilesEnabled);
        // Every application action must validate as enabled in all four rows.
        for (QAction *action : delegate.applicationActions()) {
            QVERIFY2(delegate.validateMenuItem(action), qPrintable(action->objectName()));
            if (action->isVisible()) // a hidden action is never enabled
                QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
        }

        // Both states end: the item comes back.
        content->setIsConvertingPlistFilesOperationInProgress(false);
        panel.cancel();
        QVERIFY(content->addFilesAction()->isEnabled());
        QVERIFY(delegate.validateMenuItem(content->addFilesAction()));
        content->setAlertsAndPanels(nullptr);
    }

    // Steps: "on"/"off" set the conversion flag, "send a b" sends files,
    // "clear" empties the list.
    void sentFilesWaitForTheConversionAndJoinInArrivalOrder_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("queue");

        QTest::newRow("no conversion: straight in") << QStringList{"send a", "send b c"} << QStringList{"a", "b", "c"};
        QTest::newRow("several sends wait, then join in arrival order")
            << QStringList{"on", "send c a", "send b", "off"} << QStringList{"c", "a", "b"};
        QTest::newRow("waiting files go after those already listed")
            << QStringList{"send b", "on", "send a", "off"} << QStringList{"b", "a"};
        QTest::newRow("the flag turning true again leaves them waiting")
            << QStringList{"on", "send a", "on", "send b", "off"} << QStringList{"a", "b"};
        QTest::newRow("a listed file is not listed twice")
            << QStringList{"send a", "on", "send a b", "off"} << QStringList{"a", "b"};
        QTest::newRow("handed over once: the pending list is emptied")
            << QStringList{"on", "send a", "off", "clear", "on", "off"} << QStringList{};
        QTest::newRow("after the conversion, sends go straight in again")
            << QStringList{"on", "send a", "off", "send b"} << QStringList{"a", "b"};
    }

    // Each row is replayed step by step on the main view controller, and the final queue is
    // compared with the expected names.
    void sentFilesWaitForTheConversionAndJoinInArrivalOrder() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, queue);

        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        CorvaneMainViewController *content = delegate.mainViewController();
        for (const QString &step : steps) {
            // The first word is the command; for a send, the rest are file names without their
            // extension.
            const QStringList words = step.split(QLatin1Char(' '));
            if (words[0] == QLatin1String("on")) {
                content->setIsConvertingPlistFilesOperationInProgress(true);
            } else if (words[0] == QLatin1String("off")) {
                content->setIsConvertingPlistFilesOperationInProgress(false);
            } else if (words[0] == QLatin1String("clear")) {
                content->clearFilesAction();
            } else {
                QStringList uris;
                for (const QString &name : words.mid(1))
                    uris << makePlistFile(*_files, name + QStringLiteral(".plist")).toString();
                const QList<QUrl> before = queuedURLs(content);
                QString error;
                delegate.sendToCorvane(uris, &error);
                // A send that queues or waits must never report an error.
                QVERIFY2(error.isEmpty(), qPrintable(error));
                // While a conversion runs, a send must leave the visible list exactly as it was
                // and hold its files back.
                if (content->isConvertingPlistFilesOperationInProgress())
                    QCOMPARE(queuedURLs(content), before);
            }
        }
        QList<QUrl> expected;
        for (const QString &name : queue)
            expected << QUrl::fromLocalFile(_files->filePath(name + QStringLiteral(".plist")));
        QCOMPARE(queuedURLs(content), expected);
    }

    // The error column holds the expected message, or the "untouched" value when the service must
    // leave the out-parameter alone.
    void servicesRefuseWhatTheyCannotServe_data() {
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("launched");
        QTest::addColumn<QStringList>("pasteboard");
        QTest::addColumn<QString>("error"); // "untouched" when the service succeeds

        // Only file URLs count; a web address alone or an empty pasteboard gives this message.
        const QString noURLs = QStringLiteral("Failed to get file urls off the pasteboard.");
        QTest::newRow("send: only web addresses") << "send" << true
                                                  << QStringList{"https://example.com/a.plist"} << noURLs;
        QTest::newRow("send: nothing") << "send" << true << QStringList{} << noURLs;
        QTest::newRow("send: no main window yet") << "send" << false << QStringList{"file:///tmp/a.plist"}
                                                  << QStringLiteral("Failed to prepare app parts.");
        // Without a main window yet, a web address still gives the no-URLs message, so the
        // pasteboard is read before the main window is checked.
        QTest::newRow("send: the pasteboard is read first") << "send" << false << QStringList{"https://x/a"}
                                                            << noURLs;
        QTest::newRow("send: files") << "send" << true << QStringList{"FILE"} << QStringLiteral("untouched");
        QTest::newRow("view: only web addresses") << "view" << true << QStringList{"https://example.com/a.plist"}
                                                  << noURLs;
        QTest::newRow("view: nothing") << "view" << false << QStringList{} << noURLs;
        // Viewing works before launch, since viewers do not need the main window.
        QTest::newRow("view: needs no main window") << "view" << false << QStringList{"FILE"}
                                                    << QStringLiteral("untouched");
    }

    // Each service runs twice on the same pasteboard, once with an error string and once without.
    void servicesRefuseWhatTheyCannotServe() {
        QFETCH(QString, service);
        QFETCH(bool, launched);
        QFETCH(QStringList, pasteboard);
        QFETCH(QString, error);

        const QString file = makePlistFile(*_files, QStringLiteral("Sent.plist")).toString();
        // FILE in the table stands for the URL of a plist file created for the row.
        pasteboard.replaceInStrings(QStringLiteral("FILE"), file);
        AppDelegate delegate;
        if (launched)
            delegate.applicationDidFinishLaunching();
        // The message starts as "untouched", so any change made by the service shows in the
        // comparison.
        QString message = QStringLiteral("untouched");
        if (service == QLatin1String("send"))
            delegate.sendToCorvane(pasteboard, &message);
        else
            delegate.openInPlistPlainTextViewer(pasteboard, &message);
        QCOMPARE(message, error);
        // Without an out-parameter a failure is simply dropped.
        if (service == QLatin1String("send"))
            delegate.sendToCorvane(pasteboard, nullptr);
        else
            delegate.openInPlistPlainTextViewer(pasteboard, nullptr);

        // A served row leaves exactly one viewer or one listed file; a refused one leaves none.
        const bool served = error == QLatin1String("untouched");
        if (service == QLatin1String("view"))
            QCOMPARE(delegate.plainTextViewerWindowControllers().size(), served ? 1 : 0);
        else if (launched)
            QCOMPARE(delegate.mainViewController()->plistFiles().size(), served ? 1 : 0);
    }

    // Each file to view is a window of its own: a request for more than 20
    // new windows asks first, through the delegate's alert seam; windows
    // already open, and a file named twice, count once or not at all.
    void manyViewersAskFirst_data() {
        // Examples: 25 files with 5 already open asks nothing, since only 20 are new, and ends
        // with 25 viewers. 20 files each named twice is 20 distinct files, so no question. 21 with
        // the question declined opens none at all, not the first 20.
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("alreadyOpen");
        QTest::addColumn<int>("repeats");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("viewers");
        QTest::newRow("20 open unasked") << 20 << 0 << 0 << false << QString() << 20;
        QTest::newRow("21 ask, open") << 21 << 0 << 0 << true << "Open 21 viewer windows?" << 21;
        QTest::newRow("21 ask, cancelled") << 21 << 0 << 0 << false << "Open 21 viewer windows?" << 0;
        QTest::newRow("25, 5 already open: 20 new") << 25 << 5 << 0 << false << QString() << 25;
        QTest::newRow("20 files named twice") << 20 << 0 << 20 << false << QString() << 20;
        QTest::newRow("120 ask, cancelled") << 120 << 0 << 0 << false << "Open 120 viewer windows?" << 0;
    }
    // No launch is needed: viewers and the delegate's alert object work without a main window.
    void manyViewersAskFirst() {
        QFETCH(int, files);
        QFETCH(int, alreadyOpen);
        QFETCH(int, repeats);
        QFETCH(bool, answer);
        QFETCH(QString, question);
        QFETCH(int, viewers);

        AppDelegate delegate;
        // The scripted object answers every confirmation with the row's answer and records each
        // question and confirm button title.
        HeldOpenPanel alerts;
        alerts.confirmationAnswer = answer;
        // Installed on the delegate itself, the object through which the many-viewers question is
        // asked.
        delegate.setAlertsAndPanels(&alerts);
        QStringList uris;
        for (int i = 0; i < files; ++i)
            uris << makePlistFile(*_files, QStringLiteral("v%1.plist").arg(i)).toString();
        // Repeats append the first names again, so a row can name a file twice in one request.
        for (int i = 0; i < repeats; ++i)
            uris << uris.at(i);
        if (alreadyOpen > 0)
            delegate.openInPlistPlainTextViewer(uris.first(alreadyOpen), nullptr);
        QVERIFY(alerts.questions.isEmpty());

        QString message = QStringLiteral("untouched");
        delegate.openInPlistPlainTextViewer(uris, &message);
        // Declining the question opens nothing but reports no error, so the message stays
        // untouched.
        QCOMPARE(message, QStringLiteral("untouched"));  // declining is no failure
        QCOMPARE(alerts.questions, question.isEmpty() ? QStringList{} : QStringList{question});
        if (!question.isEmpty())
            QCOMPARE(alerts.confirmButtonTitles, QStringList{QStringLiteral("Open %1 Windows").arg(files)});
        QCOMPARE(delegate.plainTextViewerWindowControllers().size(), qsizetype(viewers));
        delegate.setAlertsAndPanels(nullptr);
    }

    // Viewers are keyed by URL: the same URL reuses its window, and a closed window's controller
    // is dropped from the list and deleted.
    void oneViewerPerURLReleasedWhenItsWindowCloses() {
        AppDelegate delegate;
        const QUrl a = makePlistFile(*_files, QStringLiteral("a.plist"));
        const QUrl b = makePlistFile(*_files, QStringLiteral("b.plist"));
        const QString linkPath = _files->filePath(QStringLiteral("link.plist"));
        // A symbolic link to a has its own URL, and so its own viewer.
        QVERIFY(QFile::link(a.toLocalFile(), linkPath));
        const QUrl link = QUrl::fromLocalFile(linkPath);

        // a appears twice in one request, yet only three viewers open, in first-seen order: a, b,
        // link.
        delegate.openInPlistPlainTextViewer({a.toString(), b.toString(), a.toString(), link.toString()}, nullptr);
        const auto viewers = delegate.plainTextViewerWindowControllers();
        QCOMPARE(viewers.size(), 3); // a symbolic link is a URL of its own
        QCOMPARE(viewers[0]->plistURL(), a);
        QCOMPARE(viewers[1]->plistURL(), b);
        QCOMPARE(viewers[2]->plistURL(), link);
        for (auto *viewer : viewers) {
            QVERIFY(viewer->window()->isVisible());
            QCOMPARE(viewer->delegate(), &delegate);
        }

        // Asking again brings the same window forward.
        viewers[0]->window()->showMinimized();
        // Showing a again must leave the list unchanged and bring the minimised window back.
        delegate.showPlistPlainTextViewerForURL(a);
        QCOMPARE(delegate.plainTextViewerWindowControllers(), viewers);
        QVERIFY(!viewers[0]->window()->isMinimized());

        // A QPointer turns null once the controller is deleted, which shows it was released rather
        // than kept.
        QPointer<PlistPlainTextViewerWindowController> closed = viewers[1];
        closed->window()->close();
        // The list loses the closed viewer at once; the remaining two keep their order.
        QCOMPARE(delegate.plainTextViewerWindowControllers(), (QList{viewers[0], viewers[2]}));
        // Deletion happens later through the event loop, hence the QTRY wait.
        QTRY_VERIFY(closed.isNull());

        // b gets a new controller, appended at the end of the list.
        delegate.showPlistPlainTextViewerForURL(b);
        QCOMPARE(delegate.plainTextViewerWindowControllers().size(), 3);
        QCOMPARE(delegate.plainTextViewerWindowControllers().constLast()->plistURL(), b);
    }

    // The recorder is created before the delegate so it catches the load failure alert.
    void viewerThatFailsToLoadLeavesTheList() {
        ModalAlertRecorder alerts;
        AppDelegate delegate;
        delegate.showPlistPlainTextViewerForURL(QUrl::fromLocalFile(_files->filePath(QStringLiteral("gone.plist"))));
        // value(0) gives null on an empty list, so the QVERIFY below fails cleanly if no viewer
        // was made.
        QPointer<PlistPlainTextViewerWindowController> viewer = delegate.plainTextViewerWindowControllers().value(0);
        QVERIFY(viewer);
        // The viewer is listed at first, then removed and deleted once loading fails, with exactly
        // one alert shown.
        QTRY_VERIFY(delegate.plainTextViewerWindowControllers().isEmpty());
        QTRY_VERIFY(viewer.isNull());
        QCOMPARE(alerts.alerts.size(), 1);
    }

    // A name that looks like markup is drawn as typed in every kind of alert.
    void alertsShowNamesAsPlainText_data() {
        // labelsWithName is how many alert labels must contain the name: the message and the
        // informative text for a main window alert, one label for a viewer failure.
        QTest::addColumn<QString>("alert"); // main, long, viewer
        QTest::addColumn<int>("labelsWithName");
        QTest::newRow("main window") << "main" << 2;
        QTest::newRow("main window, long list") << "long" << 2;
        QTest::newRow("viewer") << "viewer" << 1;
    }

    void alertsShowNamesAsPlainText() {
        QFETCH(QString, alert);
        QFETCH(int, labelsWithName);
        // No slash, so it stays one file name.
        const QString name = QStringLiteral("<b>bold<br><a href=x>link.plist");
        ModalAlertRecorder alerts;
        AppDelegate delegate;
        if (alert == QLatin1String("viewer")) {
            // The file does not exist, so loading fails and the viewer raises its own alert,
            // asynchronously.
            delegate.showPlistPlainTextViewerForURL(QUrl::fromLocalFile(_files->filePath(name)));
            QTRY_COMPARE(alerts.alerts.size(), 1);
        } else {
            AlertsAndPanels::Alert failure{AlertsAndPanels::AlertStyle::Critical, name, name};
            if (alert == QLatin1String("long")) {
                // Sixty lines with the long flag set take the long informative text path, which
                // must also show plain text.
                failure.informativeText = (name + QLatin1Char('\n')).repeated(60);
                failure.informativeTextIsPotentiallyLong = true;
            }
            // Sent straight to the shared desktop implementation, the same one the windows use.
            DesktopAlertsAndPanels::shared().runModalAlert(failure);
            QCOMPARE(alerts.alerts.size(), 1);
        }
        int shown = 0;
        // Every recorded label, not only those with the name, must use the plain text format.
        for (const auto &[text, format] : alerts.alerts.first().labels) {
            QVERIFY2(format == Qt::PlainText, qPrintable(text.left(80)));
            shown += text.contains(name) ? 1 : 0;
        }
        QCOMPARE(shown, labelsWithName);
    }

    // Both the action and the direct call run the panel once each, and every chosen file gets a
    // viewer.
    void openInViewerOpensEachChosenFile() {
        AppDelegate delegate;
        const QUrl a = makePlistFile(*_files, QStringLiteral("a.plist"));
        const QUrl b = makePlistFile(*_files, QStringLiteral("b.plist"));
        QList<QUrl> answer{b, a};
        int panelsShown = 0;
        // The runner returns the list by reference, so clearing answer later changes what the
        // second run chooses.
        delegate.setViewerOpenPanelRunner([&](QWidget *) {
            ++panelsShown;
            return answer;
        });
        // Viewers open in the order the panel returns, b then a.
        delegate.openInViewerAction()->trigger();
        QCOMPARE(panelsShown, 1);
        QCOMPARE(delegate.plainTextViewerWindowControllers().size(), 2);
        QCOMPARE(delegate.plainTextViewerWindowControllers()[0]->plistURL(), b);
        QCOMPARE(delegate.plainTextViewerWindowControllers()[1]->plistURL(), a);

        // An empty answer means the panel was cancelled, so no viewer is added.
        answer.clear(); // cancelled
        delegate.openPlistFileInPlainTextViewer();
        QCOMPARE(panelsShown, 2);
        QCOMPARE(delegate.plainTextViewerWindowControllers().size(), 2);
    }

    void viewerPanelOffersPropertyListsOnly() {
        // The slot owns the dialog it is given and deletes it at scope end.
        std::unique_ptr<QFileDialog> panel(ViewerOpenPanel::makePlistViewerOpenPanel(nullptr));
        // The panel picks one or more existing files, opens them, filters to plist files and
        // blocks the whole application.
        QCOMPARE(panel->fileMode(), QFileDialog::ExistingFiles);
        QCOMPARE(panel->acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(panel->nameFilters(), QStringList{QStringLiteral("Property Lists (*.plist)")});
        QCOMPARE(panel->windowModality(), Qt::ApplicationModal);

        // The real dialog, answered by a person stand-in.
        const QUrl a = makePlistFile(*_files, QStringLiteral("chosen.plist"));
        makePlistFile(*_files, QStringLiteral("other.plist"));
        // A person stand-in answers on every tick until the panel is gone,
        // finding the panel among the top-level windows (the active modal
        // widget is not always it). It chooses the file and closes the panel
        // as accepted once the panel reports that file as its selection (the
        // panel's own accept can warn "File not found" while its folder is
        // still loading).
        bool accepting = true;
        // Ticks every 10 ms from start below until the slot ends, both while the first panel is
        // accepted and while the second is rejected.
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            // A visible message box belonging to a file dialog, or the active modal one, is
            // accepted first, and that tick does nothing else.
            for (QWidget *window : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(window);
                if (box && box->isVisible() &&
                    (qobject_cast<QFileDialog *>(box->parentWidget()) || box == QApplication::activeModalWidget())) {
                    box->accept();
                    return;
                }
            }
            // The last visible file dialog among the top-level windows is the one answered.
            QFileDialog *dialog = nullptr;
            for (QWidget *window : QApplication::topLevelWidgets())
                if (auto *candidate = qobject_cast<QFileDialog *>(window); candidate && candidate->isVisible())
                    dialog = candidate;
            if (!dialog)
                return;
            // In the second run every tick rejects, so the panel returns no files.
            if (!accepting) {
                dialog->reject();
                return;
            }
            // selectFile leaves the file name alone while the name field has
            // the focus (as it has once the panel is active), as it would not
            // overwrite what a person is typing.
            if (QWidget *focused = QApplication::focusWidget(); focused && dialog->isAncestorOf(focused))
                focused->clearFocus();
            dialog->selectFile(a.toLocalFile());
            // The dialog is accepted only once its selection is exactly the chosen file; until
            // then later ticks try again.
            if (dialog->selectedUrls() == QList<QUrl>{a})
                static_cast<QDialog *>(dialog)->done(QDialog::Accepted);  // public in QDialog
        });
        answer.start(10);
        // The blocking run must return exactly the chosen file.
        QCOMPARE(ViewerOpenPanel::runPlistViewerOpenPanel(nullptr), QList<QUrl>{a});

        accepting = false;
        // A rejected panel returns an empty list.
        QVERIFY(ViewerOpenPanel::runPlistViewerOpenPanel(nullptr).isEmpty());
    }

    // Quitting while a conversion runs (or before its results are saved)
    // leaves nothing of it in the temporary folder.
    void quittingRemovesTheTemporaryFolderOfAnUnfinishedConversion() {
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        // A converter with no files to convert still owns a temporary destination folder.
        PlistFileConverter unfinished(QList<const PlistConversionInfoObject *>{}, "plist");
        const QString folder = unfinished.temporaryDestinationDirectory().toLocalFile();
        // A subfolder is created so the folder exists and is not empty, and removing it must be
        // recursive.
        QVERIFY(QDir(folder).mkpath("copy"));
        QVERIFY(QFileInfo(folder).isDir());
        // What QCoreApplication::exit emits on its way out (a private signal).
        QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
        // The unfinished conversion's folder must be gone after the signal.
        QVERIFY(!QFileInfo::exists(folder));
    }

    // Quit from Corvane's own menu or keys during a conversion asks first,
    // Ctrl+Q on the progress sheet too (the sheet is modal: the main window's
    // menu bar does not see the key). Cancel: the run goes on. Stop and Quit:
    // the run's tools are ended and its folder is gone before Corvane ends,
    // and the list is as it was.
    void quittingDuringAConversionAsksFirst() {
        const QString jobs = _files->filePath(QStringLiteral("jobs"));
        const QString pids = _files->filePath(QStringLiteral("pids"));
        QVERIFY(QDir().mkpath(jobs));
        // TMPDIR is redirected to jobs so each conversion's temporary folder lands there and can
        // be counted.
        const QByteArray savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(jobs));
        // The tool the conversion runs is replaced; the slot later reads process ids from the pids
        // file to check that every one has ended.
        PropertyListTool::setToolPathOverride(writeEndlessTool(*_files, pids));
        // The guard runs when the slot leaves by any path, including a failed check, so the tool
        // path and TMPDIR never leak into later slots.
        const auto restore = qScopeGuard([&] {
            PropertyListTool::setToolPathOverride({});
            qputenv("TMPDIR", savedTemp);
        });

        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        int exits = 0;
        // Exit is counted rather than performed, so the test keeps running after a confirmed quit.
        delegate.setApplicationExit([&exits] { ++exits; });
        CorvaneMainViewController *content = delegate.mainViewController();
        HeldOpenPanel answers;
        content->setAlertsAndPanels(&answers);
        const QList<QUrl> files{makePlistFile(*_files, QStringLiteral("a.plist")),
                                makePlistFile(*_files, QStringLiteral("b.plist"))};
        content->addPlistFilesForURLs(files);
        content->convertButtonAction();
        // The conversion has really started once a tool process has noted its id; this can take up
        // to 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!notedProcessIds(pids).isEmpty(), 30000);

        auto *sheet = delegate.mainWindowController()->findChild<ProgressViewController *>();
        QVERIFY(sheet && sheet->isVisible());
        // The sheet is modal, so Ctrl+Q must be typed into it while it is active.
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        answers.confirmationAnswer = false;
        QTest::keyClick(sheet, Qt::Key_Q, Qt::ControlModifier);
        QTRY_COMPARE(answers.questions, QStringList{QStringLiteral("A conversion is running. Stop it and quit?")});
        QCOMPARE(answers.confirmButtonTitles, QStringList{QStringLiteral("Stop and Quit")});
        // A short wait gives a declined quit time to stop the run, had it wrongly done so.
        QTest::qWait(100);
        QVERIFY(content->isConvertingPlistFilesOperationInProgress());
        // Exactly one entry in jobs, the running conversion's folder, shows the decline left
        // everything in place.
        QCOMPARE(folderEntries(jobs).size(), 1);
        QCOMPARE(exits, 0);
        // The menu's Quit asks as well.
        delegate.quitAction()->trigger();
        // The menu's Quit asks the same question, a second time, and still does not exit.
        QTRY_COMPARE(answers.questions.size(), 2);
        QCOMPARE(exits, 0);

        answers.confirmationAnswer = true;
        QVERIFY(sheet->isVisible());
        QTest::keyClick(sheet, Qt::Key_Q, Qt::ControlModifier);
        QTRY_COMPARE(answers.questions.size(), 3);
        // The question is asked a third time and, accepted, the exit callback runs once.
        QCOMPARE(exits, 1);
        // Ended before Corvane would: the folder and every process of the tool.
        QVERIFY2(folderEntries(jobs).isEmpty(), qPrintable(folderEntries(jobs).join(u',')));
        // Every noted tool process must end; each id is polled until it is no longer running.
        for (const qint64 pid : notedProcessIds(pids))
            QTRY_VERIFY2(!isProcessRunning(pid), qPrintable(QString::number(pid)));
        QTRY_VERIFY(!content->isConvertingPlistFilesOperationInProgress());
        // Stopping leaves the file list exactly as before the conversion.
        QCOMPARE(queuedURLs(content), files);
        QVERIFY(folderEntries(jobs).isEmpty());
    }

    // The failure alert and the save panel, the real ones, come while the
    // run still goes on (it lasts until its results are saved): Ctrl+Q on
    // each asks whether to stop and quit. Refused, the run goes on.
    void quittingFromTheFailureAlertAndTheSavePanelAsksFirst() {
        // A tool that writes an error and exits with status 1 every time it runs, so the
        // conversion reports a failure.
        const QString tool = _files->filePath(QStringLiteral("failing-plutil"));
        {
            QFile script(tool);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\necho 'the list is damaged' >&2\nexit 1\n");
        }
        // Owner read, write and execute are enough for the conversion to run the script.
        QVERIFY(QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        const QString jobs = _files->filePath(QStringLiteral("jobs"));
        QVERIFY(QDir().mkpath(jobs));
        const QByteArray savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(jobs));
        PropertyListTool::setToolPathOverride(tool);
        const auto restore = qScopeGuard([&] {
            PropertyListTool::setToolPathOverride({});
            qputenv("TMPDIR", savedTemp);
        });

        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        int exits = 0;
        delegate.setApplicationExit([&exits] { ++exits; });
        CorvaneMainViewController *content = delegate.mainViewController();
        // The scripted object shows the real alert and save panel but declines every quit
        // question.
        DesktopDialogsScriptedQuestions answers;
        content->setAlertsAndPanels(&answers);
        const QUrl table = QUrl::fromLocalFile(_files->filePath(QStringLiteral("table.csv")));
        {
            QFile csv(table.toLocalFile());
            QVERIFY(csv.open(QIODevice::WriteOnly));
            csv.write("name,count\nPen,31\n");
        }
        // The plist file and the CSV file are both listed; the run must later leave both in place.
        content->addPlistFilesForURLs({makePlistFile(*_files, QStringLiteral("broken.plist")), table});

        // Ctrl+Q once on each dialog as it comes, as a person would press it
        // in the field that has the focus; each is closed once asked about.
        // Unasked after five seconds, the dialog goes all the same (the
        // alert's own event loop would otherwise hold the test forever).
        enum class Step { Alert, Panel, Done } step = Step::Alert;
        bool pressed = false;
        QElapsedTimer sincePressed;
        QTimer driver;
        connect(&driver, &QTimer::timeout, this, [&] {
            // Only a dialog that owns the focused window is used, so the key reaches what a person
            // would type into.
            QWidget *dialog = nullptr;
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (!window->isVisible() || window->windowHandle() != QGuiApplication::focusWindow())
                    continue;
                if (step == Step::Alert && qobject_cast<QMessageBox *>(window))
                    dialog = window;
                if (step == Step::Panel && qobject_cast<QFileDialog *>(window))
                    dialog = window;
            }
            if (!dialog)
                return;
            if (!pressed) {
                QWidget *focus = QApplication::focusWidget();
                // The key goes to the focused widget inside the dialog, or to the dialog itself
                // when focus is elsewhere.
                QTest::keyClick(focus && dialog->isAncestorOf(focus) ? focus : dialog, Qt::Key_Q, Qt::ControlModifier);
                pressed = true;
                sincePressed.start();
                return;
            }
            // The alert must raise the question count to 1 and the panel to 2; the dialog stays
            // open until then or until five seconds have passed.
            if (answers.questions.size() < (step == Step::Alert ? 1 : 2) && sincePressed.elapsed() < 5000)
                return;
            pressed = false;
            step = step == Step::Alert ? Step::Panel : Step::Done;
            // Rejecting closes whichever dialog was found; the next tick then looks for the next
            // step's dialog.
            static_cast<QDialog *>(dialog)->reject();
        });
        // The driver starts before the conversion, so its ticks keep coming inside the alert's and
        // panel's own modal loops.
        driver.start(20);

        content->convertButtonAction();
        QTRY_VERIFY_WITH_TIMEOUT(step == Step::Done, 30000);
        QTRY_VERIFY(!content->isConvertingPlistFilesOperationInProgress());
        driver.stop();
        const QString question = QStringLiteral("A conversion is running. Stop it and quit?");
        // One question from each dialog, both declined, so the application never exits.
        QCOMPARE(answers.questions, (QStringList{question, question}));
        QCOMPARE(answers.alerts, 1);
        QCOMPARE(answers.savePanels, 1);
        QCOMPARE(exits, 0);
        // Both files are still listed after the failed run.
        QCOMPARE(queuedURLs(content).size(), 2);
        // The run's temporary folder is removed once it ends, even though it failed.
        QTRY_VERIFY(folderEntries(jobs).isEmpty());
    }

    // The preferences window is created lazily on first show, and closing it only hides it.
    void preferencesWindowIsMadeOnceAndKept() {
        AppDelegate delegate;
        // Before any request there is no preferences window at all.
        QVERIFY(!delegate.preferencesWindowController());
        delegate.preferencesAction()->trigger();
        PreferencesWindow *window = delegate.preferencesWindowController();
        QVERIFY(window && window->isVisible());
        window->close();
        QVERIFY(!window->isVisible());
        delegate.showPreferencesWindow();
        // Showing again reuses the same object rather than making a second window.
        QCOMPARE(delegate.preferencesWindowController(), window);
        QVERIFY(window->isVisible());
    }

    // Ctrl+, from a viewer opens preferences without the main window ever being launched.
    void applicationShortcutsWorkInViewerWindows() {
        AppDelegate delegate;
        delegate.showPlistPlainTextViewerForURL(makePlistFile(*_files, QStringLiteral("a.plist")));
        QWidget *viewerWindow = delegate.plainTextViewerWindowControllers().constFirst()->window();
        viewerWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(viewerWindow));
        // The viewer window must carry the application shortcuts; the key goes to it while it is
        // active.
        QTest::keyClick(viewerWindow, Qt::Key_Comma, Qt::ControlModifier);
        QVERIFY(delegate.preferencesWindowController());
        QVERIFY(delegate.preferencesWindowController()->isVisible());
    }

private:
    // Made once per test object and reused by every slot's init.
    QTemporaryDir _settings;
    // Held in an optional so init can replace it with a fresh folder for each slot.
    std::optional<QTemporaryDir> _files;
};

// QTEST_MAIN creates the QApplication these slots need and runs every private slot in declaration
// order.
QTEST_MAIN(tst_AppDelegate)
#include "tst_AppDelegate.moc"

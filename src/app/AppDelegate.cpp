#include "AppDelegate.h"

#include "engine/PlistFileConverter.h"

#include "ApplicationIcon.h"
#include "Pasteboard.h"
#include "StartupNotification.h"
#include "PreferencesWindow.h"
#include "ViewerOpenPanel.h"
#include "WindowActivation.h"

#include "mainwindow/ApplicationWindowState.h"
#include "mainwindow/CorvaneMainViewController.h"
#include "mainwindow/CorvaneMainWindow.h"
#include "mainwindow/FileViewerReveal.h"
#include "viewer/PlistPlainTextViewerWindow.h"
#include "viewer/PlistPlainTextViewerWindowController.h"
#include "viewer/compare/CompareWindow.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QWindow>

#include <unistd.h>

namespace corvane {

namespace {
const QString noFileURLsMessage = QStringLiteral("Failed to get file urls off the pasteboard.");
const QString noAppPartsMessage = QStringLiteral("Failed to prepare app parts.");

void setError(QString *error, const QString &message) {
    if (error)
        *error = message;
}
} // namespace

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent), _viewerOpenPanelRunner(&ViewerOpenPanel::runPlistViewerOpenPanel),
      _comparePanelRunner(&ViewerOpenPanel::runCompareOpenPanel) {
    makeActions();
}

AppDelegate::~AppDelegate() {
    applicationWillTerminate();
    qDeleteAll(_plainTextViewerWindowControllers);
    for (const QPointer<CompareWindow> &window : std::as_const(_compareWindows))
        delete window.data();
}

void AppDelegate::makeActions() {
    _openInViewerAction = new QAction(tr("Open in &Viewer…"), this);
    _openInViewerAction->setObjectName(QStringLiteral("openPlistFileInPlainTextViewer"));
    _openInViewerAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    connect(_openInViewerAction, &QAction::triggered, this, &AppDelegate::openPlistFileInPlainTextViewer);

    _preferencesAction = new QAction(tr("&Preferences…"), this);
    _preferencesAction->setObjectName(QStringLiteral("showPreferencesWindow"));
    _preferencesAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    _preferencesAction->setMenuRole(QAction::PreferencesRole);
    connect(_preferencesAction, &QAction::triggered, this, &AppDelegate::showPreferencesWindow);

    _quitAction = new QAction(tr("&Quit Corvane"), this);
    _quitAction->setObjectName(QStringLiteral("terminate"));
    _quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    _quitAction->setMenuRole(QAction::QuitRole);
    // Queued: the menu closes before the question, if any, is asked.
    connect(_quitAction, &QAction::triggered, this, &AppDelegate::terminate, Qt::QueuedConnection);

    _showCorvaneWindowMenuItem = new QAction(tr("&Corvane"), this);
    _showCorvaneWindowMenuItem->setObjectName(QStringLiteral("showMainWindow"));
    _showCorvaneWindowMenuItem->setVisible(false);
    connect(_showCorvaneWindowMenuItem, &QAction::triggered, this, &AppDelegate::showMainWindow);

    // The main window has the main view's own Add Files… action; the other windows
    // have this one, with the same title and shortcut.
    _showOpenPanelAction = new QAction(tr("&Add Files…"), this);
    _showOpenPanelAction->setObjectName(QStringLiteral("showOpenPanel"));
    _showOpenPanelAction->setShortcut(QKeySequence::Open);
    connect(_showOpenPanelAction, &QAction::triggered, this, &AppDelegate::showOpenPanel);

    _minimizeAction = new QAction(tr("&Minimize"), this);
    _minimizeAction->setObjectName(QStringLiteral("performMiniaturize"));
    // Not Ctrl+M, which KDE applications keep for Show Menubar.
    _minimizeAction->setShortcut(minimizeShortcut());
    connect(_minimizeAction, &QAction::triggered, this, [] {
        if (QWidget *window = QApplication::activeWindow())
            window->showMinimized();
    });

    // Corvane's own windows only; dialogs, menus and tool tips never count.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focused) {
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            if (!focused || window->windowHandle() != focused)
                continue;
            if (isApplicationWindow(window))
                windowDidBecomeActive(window);
            else
                dialogDidBecomeActive(window);
        }
    });
}

QList<QAction *> AppDelegate::applicationActions() const {
    return {_openInViewerAction, _preferencesAction, _quitAction, _showCorvaneWindowMenuItem};
}

bool AppDelegate::isApplicationWindow(const QWidget *window) const {
    if (!window)
        return false;
    if (window == _mainWindowController.get() || window == _preferencesWindowController.get())
        return true;
    if (std::any_of(_compareWindows.begin(), _compareWindows.end(),
                    [window](const QPointer<CompareWindow> &compare) { return compare == window; }))
        return true;
    return std::any_of(_plainTextViewerWindowControllers.begin(), _plainTextViewerWindowControllers.end(),
                       [window](PlistPlainTextViewerWindowController *viewer) {
                           return viewer->isWindowLoaded() && viewer->window() == window;
                       });
}

void AppDelegate::windowDidBecomeActive(QWidget *window) { _mostRecentlyActiveWindow = window; }

void AppDelegate::dialogDidBecomeActive(QWidget *dialog) {
    // A modal dialog (the progress sheet, an alert, a save panel drawn by Qt)
    // blocks the window whose menu bar holds Quit, so the shortcut would not
    // reach the action from it: the dialog gets the action too, and Ctrl+Q
    // asks there as it does in any Corvane window.
    const Qt::WindowType type = dialog->windowType();
    if (type != Qt::Dialog && type != Qt::Sheet)
        return;
    if (!dialog->actions().contains(_quitAction))
        dialog->addAction(_quitAction);
}

CorvaneMainViewController *AppDelegate::mainViewController() const {
    return _mainWindowController ? _mainWindowController->mainViewController() : nullptr;
}

void AppDelegate::applicationDidFinishLaunching(bool showsMainWindow) {
    // The three preferences' defaults live in UserDefaults' table in code; there
    // is nothing to register or write.
    // Corvane keeps running with no window open, until Quit.
    QApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate, Qt::UniqueConnection);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &AppDelegate::sessionWillEnd, Qt::UniqueConnection);
    // Every window without an icon of its own shows the application's.
    QApplication::setWindowIcon(ApplicationIcon::icon());
    // A reveal after saving brings the file manager up with a startup id of its own.
    FileViewerReveal::setStartupIdMaker(&StartupNotification::newStartupId);
    _mainWindowController = std::make_unique<CorvaneMainWindow>();
    installMenus();
    if (showsMainWindow)
        showMainWindow();
    else
        mainWindowWillClose();
    _mainWindowController->installEventFilter(this);

    if (CorvaneMainViewController *content = mainViewController()) {
        _observations << connect(content, &CorvaneMainViewController::isConvertingPlistFilesOperationInProgressChanged,
                                 this, &AppDelegate::conversionStateDidChange);
        _observations << connect(content, &CorvaneMainViewController::isOpenPanelSheetAttachedChanged, this,
                                 &AppDelegate::validateMenu);
    }
    validateMenu();
}

void AppDelegate::installMenus() {
    _menuBar = makeMenuBar(true);
    _mainWindowController->setMenuBar(_menuBar);
}

QKeySequence AppDelegate::minimizeShortcut() { return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M); }

QMenuBar *AppDelegate::makeMenuBar(bool forMainWindow) {
    auto *menuBar = new QMenuBar;
    menuBar->setObjectName(QStringLiteral("menuBar"));
    QMenu *fileMenu = menuBar->addMenu(tr("&File"));
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    // In the main window, the main view's own actions, so their shortcuts exist once
    // in the window.
    CorvaneMainViewController *content = forMainWindow ? mainViewController() : nullptr;
    fileMenu->addAction(content ? content->addFilesAction() : _showOpenPanelAction);
    fileMenu->addAction(_openInViewerAction);
    if (content) {
        fileMenu->addSeparator();
        fileMenu->addAction(content->convertAction());
    }
    fileMenu->addSeparator();
    fileMenu->addAction(_preferencesAction);
    fileMenu->addSeparator();
    fileMenu->addAction(_quitAction);
    connect(fileMenu, &QMenu::aboutToShow, this, &AppDelegate::validateMenu);

    QMenu *windowMenu = menuBar->addMenu(tr("&Window"));
    windowMenu->setObjectName(QStringLiteral("windowMenu"));
    windowMenu->addAction(_showCorvaneWindowMenuItem);
    windowMenu->addSeparator();
    windowMenu->addAction(_minimizeAction);
    connect(windowMenu, &QMenu::aboutToShow, this, &AppDelegate::validateMenu);
    return menuBar;
}

void AppDelegate::installMenuBar(QWidget *window, const QList<QAction *> &windowFileActions) {
    // The viewer and preferences windows are plain widgets: the bar goes on top of
    // their layout, which also makes the window its parent.
    QLayout *layout = window->layout();
    if (!layout)
        return;
    QMenuBar *menuBar = makeMenuBar(false);
    layout->setMenuBar(menuBar);
    // These windows close with Ctrl+W, and with Escape as dialogs do; the main
    // window keeps Escape for its list's editors.
    auto *close = new QAction(tr("&Close Window"), menuBar);
    close->setObjectName(QStringLiteral("performClose"));
    close->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)});
    connect(close, &QAction::triggered, window, &QWidget::close);
    if (auto *fileMenu = menuBar->findChild<QMenu *>(QStringLiteral("fileMenu"))) {
        const QList<QAction *> items = fileMenu->actions();
        const qsizetype openInViewer = items.indexOf(_openInViewerAction);
        QAction *before = openInViewer >= 0 && openInViewer + 1 < items.size() ? items.at(openInViewer + 1) : nullptr;
        fileMenu->insertActions(before, windowFileActions);
        fileMenu->insertAction(_quitAction, close);
        fileMenu->insertSeparator(_quitAction);
    }
}

void AppDelegate::applicationWillTerminate() {
    // A run cut short by quitting, or results not yet saved, leave nothing
    // in the temporary folder.
    PlistFileConverter::cleanUpEveryJob();
    for (const QMetaObject::Connection &observation : std::as_const(_observations))
        disconnect(observation);
    _observations.clear();
    if (_mainWindowController)
        _mainWindowController->removeEventFilter(this);
}

void AppDelegate::terminate() {
    // Quit again while the question is up (Ctrl+Q on the question itself).
    if (_isAskingWhetherToQuit)
        return;
    CorvaneMainViewController *content = mainViewController();
    if (!content || !content->isConvertingPlistFilesOperationInProgress()) {
        QCoreApplication::quit();
        return;
    }
    _isAskingWhetherToQuit = true;
    const bool confirmed = content->alertsAndPanels().runModalConfirmation(
        {AlertsAndPanels::AlertStyle::Warning, tr("A conversion is running. Stop it and quit?"), {}},
        tr("Stop and Quit"));
    _isAskingWhetherToQuit = false;
    if (confirmed)
        stopConversionAndQuit();
}

void AppDelegate::terminateForSession() { stopConversionAndQuit(); }

void AppDelegate::sessionWillEnd() {
    // Logging out of an X11 session: a conversion must not hold the logout up.
    const CorvaneMainViewController *content = mainViewController();
    if (content && content->isConvertingPlistFilesOperationInProgress())
        terminateForSession();
}

bool AppDelegate::stopEveryConversion() {
    if (CorvaneMainViewController *content = mainViewController())
        content->abandonConversion();
    const bool ended = PlistFileConverter::stopEveryRun(PlistFileConverter::kEndOfProgramWait);
    PlistFileConverter::cleanUpEveryJob();
    return ended;
}

void AppDelegate::stopConversionAndQuit() {
    if (_isTerminating)
        return;
    _isTerminating = true;
    if (!stopEveryConversion()) {
        // A worker still runs (a copy from a stalled network share, say): its
        // tools are ended and its folder is gone, and a thread cannot be ended
        // from outside, so the process ends here without destroying anything.
        ::_exit(0);
    }
    // Every event loop ends, the main one and those of open alerts, without
    // asking the windows (the progress sheet would refuse to close).
    if (_applicationExit)
        _applicationExit();
    else
        QCoreApplication::exit(0);
}

void AppDelegate::showMainWindow() {
    _showCorvaneWindowMenuItem->setVisible(false);
    CorvaneMainWindow *window = _mainWindowController.get();
    if (!window)
        return;
    WindowActivation::prepareToShow(window);
    window->show();
    if (window->isMinimized())
        window->showNormal();
    WindowActivation::activateWindow(window);
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event) {
    // A hide that leaves the window invisible is a close (or a hide()); a
    // minimise keeps it visible.
    if (watched == _mainWindowController.get() && event->type() == QEvent::Hide &&
        !_mainWindowController->isVisible())
        mainWindowWillClose();
    return QObject::eventFilter(watched, event);
}

void AppDelegate::mainWindowWillClose() {
    // The window and its queued files stay alive for the next showMainWindow().
    _showCorvaneWindowMenuItem->setVisible(true);
}

void AppDelegate::showPreferencesWindow() {
    if (!_preferencesWindowController) {
        _preferencesWindowController = std::make_unique<PreferencesWindow>();
        installMenuBar(_preferencesWindowController.get());
    }
    WindowActivation::prepareToShow(_preferencesWindowController.get());
    _preferencesWindowController->showWindow();
    WindowActivation::activateWindow(_preferencesWindowController.get());
}

void AppDelegate::showOpenPanel() {
    CorvaneMainViewController *content = mainViewController();
    if (!content || content->isConvertingPlistFilesOperationInProgress() || content->isOpenPanelSheetAttached())
        return;
    // The panel is window-modal on the main window, which must show for it to mean anything.
    showMainWindow();
    content->attachOpenPanel();
}

QWidget *AppDelegate::windowToBringForward() const {
    const auto showing = [](const QWidget *window) {
        return window && window->isVisible() && !window->isMinimized();
    };
    if (showing(_mainWindowController.get()))
        return _mainWindowController.get();
    if (showing(_mostRecentlyActiveWindow) && isApplicationWindow(_mostRecentlyActiveWindow))
        return _mostRecentlyActiveWindow;
    for (PlistPlainTextViewerWindowController *viewer : _plainTextViewerWindowControllers) {
        if (viewer->isWindowLoaded() && showing(viewer->window()))
            return viewer->window();
    }
    for (const QPointer<CompareWindow> &compare : _compareWindows) {
        if (showing(compare))
            return compare;
    }
    if (showing(_preferencesWindowController.get()))
        return _preferencesWindowController.get();
    return nullptr;
}

void AppDelegate::bringApplicationWindowForward() {
    QWidget *window = windowToBringForward();
    if (!window)
        return;
    WindowActivation::activateWindow(window);
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
    if (!hasVisibleWindows || ApplicationWindowState::areAllVisibleWindowMinimized()) {
        showMainWindow();
        return true;
    }
    return false;
}

void AppDelegate::conversionStateDidChange() {
    validateMenu();
    CorvaneMainViewController *content = mainViewController();
    if (!content || content->isConvertingPlistFilesOperationInProgress())
        return;
    if (urlsFromSendToServicePending && !urlsFromSendToServicePending->isEmpty()) {
        const QList<QUrl> urls = *urlsFromSendToServicePending;
        urlsFromSendToServicePending->clear();
        content->addPlistFilesForURLs(urls);
    }
}

bool AppDelegate::validateMenuItem(const QAction *item) const {
    const CorvaneMainViewController *content = mainViewController();
    if (content && (item == content->addFilesAction() || item == _showOpenPanelAction))
        return !content->isConvertingPlistFilesOperationInProgress() && !content->isOpenPanelSheetAttached();
    return true;
}

void AppDelegate::validateMenu() {
    QList<QAction *> items = applicationActions();
    items.append(_showOpenPanelAction);
    if (CorvaneMainViewController *content = mainViewController())
        items.append(content->addFilesAction());
    for (QAction *item : items)
        item->setEnabled(validateMenuItem(item));
}

void AppDelegate::sendToCorvane(const QStringList &pasteboard, QString *error) {
    const QList<QUrl> urls = Pasteboard::fileURLs(pasteboard);
    if (urls.isEmpty()) {
        setError(error, noFileURLsMessage);
        return;
    }
    CorvaneMainViewController *content = mainViewController();
    if (!content) {
        setError(error, noAppPartsMessage);
        return;
    }
    if (content->isConvertingPlistFilesOperationInProgress()) {
        if (!urlsFromSendToServicePending)
            urlsFromSendToServicePending.emplace();
        urlsFromSendToServicePending->append(urls);
        return;
    }
    content->addPlistFilesForURLs(urls);
}

AlertsAndPanels &AppDelegate::alertsAndPanels() const {
    if (_alertsAndPanels)
        return *_alertsAndPanels;
    if (const CorvaneMainViewController *content = mainViewController())
        return content->alertsAndPanels();
    return DesktopAlertsAndPanels::shared();
}

void AppDelegate::openInPlistPlainTextViewer(const QStringList &pasteboard, QString *error) {
    const QList<QUrl> urls = Pasteboard::fileURLs(pasteboard);
    if (urls.isEmpty()) {
        setError(error, noFileURLsMessage);
        return;
    }
    // Every file not shown yet gets a window of its own: another program
    // asking for a great many must not bury the desktop unasked.
    QSet<QUrl> newWindows;
    for (const QUrl &url : urls)
        newWindows.insert(url);
    for (const PlistPlainTextViewerWindowController *controller : std::as_const(_plainTextViewerWindowControllers))
        newWindows.remove(controller->plistURL());
    const int count = int(newWindows.size());
    if (count > kMostViewersWithoutAsking) {
        const bool confirmed = alertsAndPanels().runModalConfirmation(
            {AlertsAndPanels::AlertStyle::Warning, tr("Open %n viewer windows?", nullptr, count),
             tr("Another program asked to show %n files, each in a window of its own.", nullptr, count)},
            tr("Open %n Windows", nullptr, count));
        if (!confirmed)
            return;
    }
    for (const QUrl &url : urls)
        showPlistPlainTextViewerForURL(url);
}

void AppDelegate::openPlistFileInPlainTextViewer() {
    const QList<QUrl> urls = _viewerOpenPanelRunner(nullptr);
    for (const QUrl &url : urls)
        showPlistPlainTextViewerForURL(url);
}

void AppDelegate::showPlistPlainTextViewerForURL(const QUrl &url) {
    for (PlistPlainTextViewerWindowController *controller : std::as_const(_plainTextViewerWindowControllers)) {
        if (controller->plistURL() == url) {
            WindowActivation::prepareToShow(controller->window());
            controller->showWindow();
            WindowActivation::activateWindow(controller->window());
            return;
        }
    }
    auto *controller = new PlistPlainTextViewerWindowController(url);
    controller->setDelegate(this);
    installMenuBar(controller->window(), {controller->window()->compareWithAction()});
    connect(controller, &PlistPlainTextViewerWindowController::compareWithRequested, this, &AppDelegate::compareWith);
    _plainTextViewerWindowControllers.append(controller);
    WindowActivation::prepareToShow(controller->window());
    controller->showWindow();
    WindowActivation::activateWindow(controller->window());
}

void AppDelegate::plistPlainTextViewerWindowControllerDidFinish(PlistPlainTextViewerWindowController *controller) {
    // Called from inside the window's close; the controller goes once that has returned.
    if (_plainTextViewerWindowControllers.removeAll(controller) > 0)
        controller->deleteLater();
}

void AppDelegate::compareWith(const ValueComparison::Side &a) {
    const QUrl b = _comparePanelRunner(QApplication::activeWindow());
    if (b.isEmpty())
        return;
    openCompareWindow(a, ValueComparison::Side{b, {}});
}

CompareWindow *AppDelegate::openCompareWindowForURIs(const QStringList &uris, QString *error) {
    const QList<QUrl> urls = Pasteboard::fileURLs(uris);
    if (urls.size() != 2) {
        setError(error, tr("Two files are needed to compare."));
        return nullptr;
    }
    return openCompareWindow(ValueComparison::Side{urls.at(0), {}}, ValueComparison::Side{urls.at(1), {}});
}

CompareWindow *AppDelegate::openCompareWindow(const ValueComparison::Side &a, const ValueComparison::Side &b) {
    auto *window = new CompareWindow(a, b);
    window->setAttribute(Qt::WA_DeleteOnClose);
    installMenuBar(window);
    _compareWindows.removeAll(nullptr);
    _compareWindows.append(window);
    WindowActivation::prepareToShow(window);
    window->show();
    WindowActivation::activateWindow(window);
    return window;
}

} // namespace corvane

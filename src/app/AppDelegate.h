#pragma once

#include "CorvaneServicesProvider.h"
#include "viewer/PlistPlainTextViewerWindowControllerDelegate.h"
#include "viewer/compare/ValueComparison.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QKeySequence;
class QMenuBar;
class QWidget;

namespace corvane {

class AlertsAndPanels;
class CompareWindow;
class CorvaneMainViewController;
class CorvaneMainWindow;
class PlistPlainTextViewerWindowController;
class PreferencesWindow;

// The root of the user interface, on the GUI thread: it makes and keeps the
// main window, shows it again on request or on a relaunch, keeps the
// preferences window and every open viewer, owns the menus, and receives what
// other programs send (files for the list, files for viewers). Files sent
// while a conversion runs wait and join the list, in arrival order, when it ends.
// Closing windows never ends Corvane; Quit does.
class AppDelegate : public QObject,
                    public PlistPlainTextViewerWindowControllerDelegate,
                    public CorvaneServicesProvider {
    Q_OBJECT
public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // Makes the main window and shows it (unless told not to: a start that
    // only compares), installs the menus and starts observing.
    void applicationDidFinishLaunching(bool showsMainWindow = true);
    // Stops observing and removes what conversions left in the temporary
    // folder (a run cut short, results not saved); nothing is saved or closed.
    void applicationWillTerminate();
    // Shows the main window when no window is visible or all visible ones are
    // minimised; answers whether it did.
    bool applicationShouldHandleReopen(bool hasVisibleWindows) override;
    // Whether a menu item that reaches the delegate is enabled.
    bool validateMenuItem(const QAction *item) const;

    // Menu actions.
    // Quit: during a conversion it asks first whether to stop it and quit.
    void terminate();
    void showMainWindow() override;
    void showPreferencesWindow();
    // Add Files… from a window other than the main one: the panel opens on the main
    // window, brought forward first, whose list receives the files.
    void showOpenPanel();
    void openPlistFileInPlainTextViewer();
    // The relaunch's second step: the main window comes forward when it is open,
    // else the Corvane window that was active last.
    void bringApplicationWindowForward() override;

    // The session's quit (D-Bus quit, the X11 session manager's commit-data at
    // logout): stops a conversion without asking, and Corvane ends.
    void terminateForSession() override;
    // The end of every conversion of a program about to end: each run is stopped
    // (tools ended, nothing more started), its threads are given a few seconds,
    // and every run's temporary folder is removed. True when the threads ended.
    bool stopEveryConversion();

    // Services.
    void sendToCorvane(const QStringList &pasteboard, QString *error) override;
    void openInPlistPlainTextViewer(const QStringList &pasteboard, QString *error) override;
    // Brings forward the viewer already open for an equal URL, else opens one.
    void showPlistPlainTextViewerForURL(const QUrl &url);

    // Opens a compare window of A and B, which is deleted when it closes.
    CompareWindow *openCompareWindow(const ValueComparison::Side &a, const ValueComparison::Side &b);
    // `corvane --compare`: a compare window for two file URIs; null, and
    // why in *error, unless there are two.
    CompareWindow *openCompareWindowForURIs(const QStringList &uris, QString *error);
    // File › Compare With… of a viewer: asks for the other file (B), then compares.
    void compareWith(const ValueComparison::Side &a);
    const QList<QPointer<CompareWindow>> &compareWindows() const { return _compareWindows; }

    void plistPlainTextViewerWindowControllerDidFinish(PlistPlainTextViewerWindowController *controller) override;

    CorvaneMainWindow *mainWindowController() const { return _mainWindowController.get(); }
    // The main window's content, or null before launch.
    CorvaneMainViewController *mainViewController() const;
    QAction *showCorvaneWindowMenuItem() const { return _showCorvaneWindowMenuItem; }
    PreferencesWindow *preferencesWindowController() const { return _preferencesWindowController.get(); }
    const QList<PlistPlainTextViewerWindowController *> &plainTextViewerWindowControllers() const {
        return _plainTextViewerWindowControllers;
    }
    // The main window's menu bar; every other Corvane window has one like it.
    QMenuBar *menuBar() const { return _menuBar; }
    // The window Activate brings forward now; null when none shows.
    QWidget *windowToBringForward() const;
    // The actions of the application's own commands, also reachable by
    // shortcut from every Corvane window.
    QList<QAction *> applicationActions() const;
    QAction *openInViewerAction() const { return _openInViewerAction; }
    QAction *preferencesAction() const { return _preferencesAction; }
    QAction *quitAction() const { return _quitAction; }
    QAction *showOpenPanelAction() const { return _showOpenPanelAction; }
    QAction *minimizeAction() const { return _minimizeAction; }
    // Window > Minimize; chosen to clash with no desktop's own shortcut.
    static QKeySequence minimizeShortcut();

    // How Corvane ends once a quit is decided and its conversions are cleaned up:
    // QCoreApplication::exit(0), which ends every event loop without asking the
    // windows. A test puts its own here, as its event loops must go on.
    void setApplicationExit(std::function<void()> exit) { _applicationExit = std::move(exit); }

    // Where the delegate's own questions go (more viewer windows than
    // kMostViewersWithoutAsking): the one set here, else the main view's,
    // else the desktop. Not owned; nullptr goes back to the default.
    void setAlertsAndPanels(AlertsAndPanels *alertsAndPanels) { _alertsAndPanels = alertsAndPanels; }
    AlertsAndPanels &alertsAndPanels() const;
    // A request to view more files than this (each a window of its own) asks
    // first.
    static constexpr int kMostViewersWithoutAsking = 20;

    // The panel of Open in Viewer…; a test puts its own answer here.
    using ViewerOpenPanelRunner = std::function<QList<QUrl>(QWidget *parent)>;
    void setViewerOpenPanelRunner(ViewerOpenPanelRunner runner) { _viewerOpenPanelRunner = std::move(runner); }

    // The panel of Compare With…; a test puts its own answer here.
    using ComparePanelRunner = std::function<QUrl(QWidget *parent)>;
    void setComparePanelRunner(ComparePanelRunner runner) { _comparePanelRunner = std::move(runner); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeActions();
    void installMenus();
    // File and Window, for the main window or for any other Corvane window.
    QMenuBar *makeMenuBar(bool forMainWindow);
    // With actions of the window's own in its File menu, after Open in Viewer….
    void installMenuBar(QWidget *window, const QList<QAction *> &windowFileActions = {});
    bool isApplicationWindow(const QWidget *window) const;
    void windowDidBecomeActive(QWidget *window);
    // A dialog of any window (Corvane's windows have Quit in their menu bars).
    void dialogDidBecomeActive(QWidget *dialog);
    void mainWindowWillClose();
    void conversionStateDidChange();
    void validateMenu();
    void stopConversionAndQuit();
    // The X11 session manager's commit-data request (at logout).
    void sessionWillEnd();

    // Absent until the first file has to wait; afterwards only emptied.
    std::optional<QList<QUrl>> urlsFromSendToServicePending;
    std::unique_ptr<CorvaneMainWindow> _mainWindowController;
    QAction *_showCorvaneWindowMenuItem = nullptr;
    std::unique_ptr<PreferencesWindow> _preferencesWindowController;
    QList<PlistPlainTextViewerWindowController *> _plainTextViewerWindowControllers;

    QMenuBar *_menuBar = nullptr;
    QAction *_openInViewerAction = nullptr;
    QAction *_preferencesAction = nullptr;
    QAction *_quitAction = nullptr;
    QAction *_showOpenPanelAction = nullptr;
    QAction *_minimizeAction = nullptr;
    QPointer<QWidget> _mostRecentlyActiveWindow;
    QList<QMetaObject::Connection> _observations;
    ViewerOpenPanelRunner _viewerOpenPanelRunner;
    AlertsAndPanels *_alertsAndPanels = nullptr;
    ComparePanelRunner _comparePanelRunner;
    QList<QPointer<CompareWindow>> _compareWindows;
    bool _isTerminating = false;
    bool _isAskingWhetherToQuit = false;
    std::function<void()> _applicationExit;
};

} // namespace corvane

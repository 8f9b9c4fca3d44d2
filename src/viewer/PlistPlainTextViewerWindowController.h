#pragma once

#include "PlainTextDocumentReader.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <optional>

class QProgressBar;
class QSlider;
template <typename T> class QFutureWatcher;

namespace corvane {

class LargeTextView;
class PlistPlainTextViewerWindow;
class PlistPlainTextViewerWindowControllerDelegate;

// Owns one viewer window showing one file read-only as plain text. The window
// is made on first use; the first showWindow() shows it and, once it has
// appeared, loads the file in the background. The text is loaded once and
// never reloaded. When the load fails the error is shown and the window
// closes; every close is reported to the delegate, which owns the controller.
class PlistPlainTextViewerWindowController : public QObject {
    Q_OBJECT
public:
    explicit PlistPlainTextViewerWindowController(const QUrl &urlForPlist, QObject *parent = nullptr);
    ~PlistPlainTextViewerWindowController() override;

    const QUrl &plistURL() const { return _plistURL; }
    const QString &windowTitle() const { return _windowTitle; }
    bool firstShowWindow() const { return _firstShowWindow; }

    PlistPlainTextViewerWindowControllerDelegate *delegate() const { return _delegate; }
    void setDelegate(PlistPlainTextViewerWindowControllerDelegate *delegate) { _delegate = delegate; }

    // The window, made (and set up by windowDidLoad) on first use.
    PlistPlainTextViewerWindow *window();
    bool isWindowLoaded() const { return _window != nullptr; }

    LargeTextView *textView();
    QProgressBar *activityIndicator();
    QSlider *fontSizeSlider();

    // Shows the window and brings it to the front; the first call also starts the load.
    void showWindow();

    // Applies the slider's value as the point size of the text view's font.
    void fontSizeSliderAction(QSlider *sender);

    // The memory the load may take, in bytes; by default what the system has
    // available when the load starts (AvailableMemory).
    void setMemoryAvailableForLoading(qint64 bytes) { _memoryAvailableForLoading = bytes; }

signals:
    // The load has ended: the text is shown, or the failure has been reported.
    void loadDidFinish(bool succeeded);

private:
    void windowDidLoad();
    void _doLoadText();
    void _showPreview(PlainTextDocumentReader::Result preview);
    void _finishLoad(PlainTextDocumentReader::Result result);
    void _showErrorAlertWithMessage(const QString &message, const QString &informativeText);
    void _presentError(const QString &description, const QString &reason);
    void windowWillClose();

    bool _firstShowWindow = true;
    const QUrl _plistURL;
    PlistPlainTextViewerWindowControllerDelegate *_delegate = nullptr;
    const QString _windowTitle;
    std::unique_ptr<PlistPlainTextViewerWindow> _window;
    bool _loadStarted = false;
    bool _loadFinished = false;
    bool _previewShown = false;
    bool _windowClosed = false;
    std::optional<qint64> _memoryAvailableForLoading;
    QPointer<QFutureWatcher<PlainTextDocumentReader::Result>> _loadWatcher;
};

} // namespace corvane

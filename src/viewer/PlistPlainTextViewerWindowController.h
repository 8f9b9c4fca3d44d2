#pragma once

#include "PlainTextDocumentReader.h"
#include "PlistOutlineReader.h"
#include "compare/ValueComparison.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QProgressBar;
class QSlider;

namespace corvane {

class LargeTextView;
class LatestTask;
class PlistOutlineView;
class PlistPlainTextViewerWindow;
class PlistPlainTextViewerWindowControllerDelegate;

// Owns one viewer window showing one file read-only as plain text. The window
// is made on first use; the first showWindow() shows it and, once it has
// appeared, loads the file in the background. The text is loaded once and
// never reloaded. When the load fails the error is shown and the window
// closes; every close is reported to the delegate, which owns the controller.
// The outline is read in the background too, once, when it is first shown
// (at the load when the window opens with it); a file that is no property
// list shows why in the outline, while its text stays.
//
// Both loads run on the window's own threads (LatestTask) and stop within a
// megabyte's work when the window closes (a parse already begun runs to its
// end, on its own thread, and its tree is dropped). The memory the window may
// hold is taken once, at its first load: the text with its line index and the
// tree each get what the other does not already hold or claim.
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
    PlistOutlineView *outlineView();

    // Shows the window and brings it to the front; the first call also starts the load.
    void showWindow();

    // Applies the slider's value as the point size of the text view's font,
    // and scales the outline's font in proportion.
    void fontSizeSliderAction(QSlider *sender);

    // The memory the load may take, in bytes; by default what the system has
    // available when the load starts (AvailableMemory).
    void setMemoryAvailableForLoading(qint64 bytes) { _memoryAvailableForLoading = bytes; }

    // What Compare With… compares: the outline's tree once it has been read
    // (nothing is read again), else the file.
    ValueComparison::Side comparisonSide();

    // For tests: runs on the loading thread each time a load asks whether it
    // has been cancelled (before each megabyte it reads); empty for none.
    static void setLoadStepHookForTesting(std::function<void()> hook);

signals:
    // Compare With… was chosen: the owner asks for the other file and opens
    // a compare window with this side as A.
    void compareWithRequested(const ValueComparison::Side &side);
    // The load has ended: the text is shown, or the failure has been reported.
    void loadDidFinish(bool succeeded);
    // The outline has been read: its tree is shown, or why it can't be.
    void outlineLoadDidFinish(bool succeeded);

private:
    void windowDidLoad();
    void _doLoadText();
    void _showPreview(PlainTextDocumentReader::Result preview);
    void _finishLoad(PlainTextDocumentReader::Result result);
    void _doLoadOutline();
    void _finishOutlineLoad(PlistOutlineReader::Result result);
    void _updateActivityIndicator();
    // The memory the window may use, taken at its first load (-1: unknown).
    qint64 _memoryBudget();
    // What a load may use: the budget less what the other part holds or claims.
    qint64 _memoryAvailableBeside(qint64 otherClaim);
    void _showErrorAlertWithMessage(const QString &message, const QString &informativeText);
    void _presentError(const QString &description, const QString &reason);
    void windowWillClose();

    bool _firstShowWindow = true;
    const QUrl _plistURL;
    PlistPlainTextViewerWindowControllerDelegate *_delegate = nullptr;
    const QString _windowTitle;
    std::unique_ptr<PlistPlainTextViewerWindow> _window;
    bool _loadStarted = false;
    // The window opened on the outline: the text loads when the Text view is first shown.
    bool _textDeferred = false;
    bool _loadFinished = false;
    bool _previewShown = false;
    bool _textLoading = false;
    bool _outlineLoadStarted = false;
    bool _outlineLoading = false;
    bool _windowClosed = false;
    std::optional<qint64> _memoryAvailableForLoading;
    std::optional<qint64> _budget;
    // The memory the text (with its line index) and the tree hold, or are
    // expected to need while they load.
    qint64 _textMemory = 0;
    qint64 _treeMemory = 0;
    LatestTask *_textLoad;
    LatestTask *_outlineLoad;
};

} // namespace corvane

#include "PlistPlainTextViewerWindowController.h"

#include "LargeTextView.h"
#include "LatestTask.h"
#include "engine/AvailableMemory.h"
#include "PlistOutlineModel.h"
#include "PlistOutlineView.h"
#include "PlistPlainTextViewerWindow.h"
#include "PlistPlainTextViewerWindowControllerDelegate.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QSlider>
#include <QTreeView>

namespace corvane {

namespace {

// The file's name as the file manager shows it; for a URL without a local
// file, its last path component; else nothing.
QString titleForURL(const QUrl &url) {
    if (url.isLocalFile()) {
        const QString name = QFileInfo(url.toLocalFile()).fileName();
        if (!name.isEmpty())
            return name;
    }
    return url.fileName();
}

std::function<void()> &loadStepHook() {
    static std::function<void()> hook;
    return hook;
}

// The load's question "cancelled?", with the tests' hook.
std::function<bool()> isCanceledFor(const CancelToken &token) {
    return [token, hook = loadStepHook()] {
        if (hook)
            hook();
        return token.isCanceled();
    };
}

qint64 fileSizeOf(const QString &path) { return std::max<qint64>(QFileInfo(path).size(), 0); }

} // namespace

PlistPlainTextViewerWindowController::PlistPlainTextViewerWindowController(const QUrl &urlForPlist, QObject *parent)
    : QObject(parent), _plistURL(urlForPlist), _windowTitle(titleForURL(urlForPlist)), _textLoad(new LatestTask(this)),
      _outlineLoad(new LatestTask(this)) {}

void PlistPlainTextViewerWindowController::setLoadStepHookForTesting(std::function<void()> hook) {
    loadStepHook() = std::move(hook);
}

qint64 PlistPlainTextViewerWindowController::_memoryBudget() {
    if (!_budget)
        _budget = _memoryAvailableForLoading.value_or(AvailableMemory::availableBytes().value_or(-1));
    return *_budget;
}

qint64 PlistPlainTextViewerWindowController::_memoryAvailableBeside(qint64 otherClaim) {
    const qint64 budget = _memoryBudget();
    return budget < 0 ? -1 : std::max<qint64>(budget - otherClaim, 0);
}

PlistPlainTextViewerWindowController::~PlistPlainTextViewerWindowController() = default;

PlistPlainTextViewerWindow *PlistPlainTextViewerWindowController::window() {
    if (!_window) {
        _window = std::make_unique<PlistPlainTextViewerWindow>();
        windowDidLoad();
    }
    return _window.get();
}

LargeTextView *PlistPlainTextViewerWindowController::textView() { return window()->textView(); }
QProgressBar *PlistPlainTextViewerWindowController::activityIndicator() { return window()->activityIndicator(); }
QSlider *PlistPlainTextViewerWindowController::fontSizeSlider() { return window()->fontSizeSlider(); }
PlistOutlineView *PlistPlainTextViewerWindowController::outlineView() { return window()->outlineView(); }

void PlistPlainTextViewerWindowController::windowDidLoad() {
    _window->setWindowTitle(_windowTitle);
    connect(_window->fontSizeSlider(), &QSlider::valueChanged, this,
            [this] { fontSizeSliderAction(_window->fontSizeSlider()); });
    connect(_window.get(), &PlistPlainTextViewerWindow::windowWillClose, this,
            &PlistPlainTextViewerWindowController::windowWillClose);
    connect(_window.get(), &PlistPlainTextViewerWindow::didAppear, this,
            &PlistPlainTextViewerWindowController::_doLoadText);
    connect(_window.get(), &PlistPlainTextViewerWindow::viewChanged, this, [this](ViewerView view) {
        if (view == ViewerView::Outline && (_loadStarted || _textDeferred))
            _doLoadOutline();
        if (view == ViewerView::Text && _textDeferred)
            _doLoadText();
    });
    connect(_window->compareWithAction(), &QAction::triggered, this,
            [this] { emit compareWithRequested(comparisonSide()); });
    fontSizeSliderAction(_window->fontSizeSlider());
}

ValueComparison::Side PlistPlainTextViewerWindowController::comparisonSide() {
    ValueComparison::Side side{_plistURL, {}};
    if (const PlistOutlineModel *model = outlineView()->model())
        side.tree = model->root();
    return side;
}

void PlistPlainTextViewerWindowController::showWindow() {
    PlistPlainTextViewerWindow *viewerWindow = window();
    // The first show starts the load once the window has appeared (didAppear).
    _firstShowWindow = false;
    viewerWindow->show();
    if (viewerWindow->isMinimized())
        viewerWindow->showNormal();
    viewerWindow->raise();
    viewerWindow->activateWindow();
}

void PlistPlainTextViewerWindowController::fontSizeSliderAction(QSlider *sender) {
    LargeTextView *text = textView();
    QFont font = text->font();
    if (font.family().isEmpty())
        return;
    // Only the size changes; family and face stay.
    font.setPointSizeF(double(sender->value()));
    text->setFont(font);
    // Property lists are indented with tabs; four columns keep deep nesting on screen.
    text->setTabStopDistance(QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')) * 4);
    // The outline keeps the interface's font, as large as the slider makes the text.
    QTreeView *tree = window()->outlineView()->tree();
    QFont outlineFont = QApplication::font(tree);
    if (outlineFont.pointSizeF() > 0) {
        outlineFont.setPointSizeF(outlineFont.pointSizeF() * sender->value() / PlistPlainTextViewerWindow::initialFontSize);
        tree->setFont(outlineFont);
    }
}

void PlistPlainTextViewerWindowController::_doLoadText() {
    if (_loadStarted || _windowClosed)
        return;
    // Opened on the outline, the window holds only the tree until the text is
    // asked for: a binary list's XML and the tree together would double the memory.
    if (window()->currentView() == ViewerView::Outline) {
        _textDeferred = true;
        _doLoadOutline();
        return;
    }
    _textDeferred = false;
    _loadStarted = true;
    _textLoading = true;
    _updateActivityIndicator();

    if (!_plistURL.isLocalFile()) {
        _finishLoad(PlainTextDocumentReader::Result{});
        return;
    }
    // The worker gets its own copy of the path; nothing else crosses threads.
    const QString path = _plistURL.toLocalFile();
    const qint64 memoryAvailable = _memoryAvailableBeside(_treeMemory);
    // Until it is read, the text claims what the reader checks it against.
    _textMemory = fileSizeOf(path) * PlainTextDocumentReader::memoryPerFileByte;
    // The first lines of a text that takes a while to make are shown at once;
    // they reach this thread through the application object, which outlives
    // every load, and are dropped if the controller has gone meanwhile.
    const QPointer<PlistPlainTextViewerWindowController> controller(this);
    auto preview = [controller](PlainTextDocumentReader::Result first) {
        QMetaObject::invokeMethod(
            qApp,
            [controller, first = std::move(first)]() mutable {
                if (controller)
                    controller->_showPreview(std::move(first));
            },
            Qt::QueuedConnection);
    };
    _textLoad->start(
        [path, memoryAvailable, preview](const CancelToken &token) {
            return PlainTextDocumentReader::readFileAtPath(path, memoryAvailable, preview, isCanceledFor(token));
        },
        // Moved, not copied: the line index is held once.
        [this](PlainTextDocumentReader::Result result) { _finishLoad(std::move(result)); });
}

void PlistPlainTextViewerWindowController::_showPreview(PlainTextDocumentReader::Result preview) {
    if (_windowClosed || _loadFinished)
        return;
    _previewShown = true;
    // The activity indicator runs on until the whole text is there.
    window()->binaryPropertyListNotice()->setVisible(preview.isBinaryPropertyListShownAsXML);
    textView()->setText(std::move(preview.text), std::move(preview.lines));
}

void PlistPlainTextViewerWindowController::_finishLoad(PlainTextDocumentReader::Result result) {
    _loadFinished = true;
    // The user closed the window while the file was loading: nobody is waiting for it.
    if (_windowClosed)
        return;
    _textLoading = false;
    _updateActivityIndicator();
    _textMemory = result.succeeded ? qint64(result.text.size()) + qint64(result.lines.rowCount()) * LineIndex::memoryPerRow : 0;
    if (result.succeeded) {
        window()->binaryPropertyListNotice()->setVisible(result.isBinaryPropertyListShownAsXML);
        // A file that turned out not to be UTF-8 past its start is shown afresh.
        if (_previewShown && result.text.startsWith(textView()->utf8Text()))
            textView()->extendText(std::move(result.text), std::move(result.lines));
        else
            textView()->setText(std::move(result.text), std::move(result.lines));
        emit loadDidFinish(true);
        return;
    }
    if (!result.errorDescription.isEmpty())
        _presentError(result.errorDescription, result.errorReason);
    else
        _showErrorAlertWithMessage(tr("Failed to Load"), tr("Failed to load document."));
    window()->close();
    emit loadDidFinish(false);
}

void PlistPlainTextViewerWindowController::_doLoadOutline() {
    if (_outlineLoadStarted || _windowClosed)
        return;
    _outlineLoadStarted = true;
    _outlineLoading = true;
    _updateActivityIndicator();
    outlineView()->showReading();
    if (!_plistURL.isLocalFile()) {
        _finishOutlineLoad(PlistOutlineReader::Result{});
        return;
    }
    const QString path = _plistURL.toLocalFile();
    const qint64 memoryAvailable = _memoryAvailableBeside(_textMemory);
    // The tree claims what the reader checks it against (for a text file;
    // a binary one's claim is larger, and the reader checks that too).
    _treeMemory = fileSizeOf(path) * PlistOutlineReader::memoryPerTextFileByte;
    _outlineLoad->start(
        [path, memoryAvailable](const CancelToken &token) {
            return PlistOutlineReader::readFileAtPath(path, memoryAvailable, isCanceledFor(token));
        },
        [this](PlistOutlineReader::Result result) { _finishOutlineLoad(std::move(result)); });
}

void PlistPlainTextViewerWindowController::_finishOutlineLoad(PlistOutlineReader::Result result) {
    if (_windowClosed)
        return;
    _outlineLoading = false;
    _updateActivityIndicator();
    const bool succeeded = result.root != nullptr;
    if (!succeeded)
        _treeMemory = 0;
    if (succeeded)
        outlineView()->setRoot(std::move(result.root));
    else if (!result.errorDescription.isEmpty())
        outlineView()->showError(result.errorDescription, result.errorReason);
    else
        outlineView()->showError(tr("The outline couldn’t be shown."), {});
    emit outlineLoadDidFinish(succeeded);
}

void PlistPlainTextViewerWindowController::_updateActivityIndicator() {
    activityIndicator()->setVisible(_textLoading || _outlineLoading);
}

namespace {

// A beep, then an application-modal alert. The texts name the file, so they are
// plain text; QMessageBox's own text format leaves the informative text out, so
// every label is set, once both texts exist.
void runModalAlert(QMessageBox::Icon icon, const QString &message, const QString &informativeText,
                   QWidget *parent) {
    QApplication::beep();
    QMessageBox alert(icon, message, message, QMessageBox::Ok, parent);
    alert.setInformativeText(informativeText);
    for (QLabel *label : alert.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    alert.setWindowModality(Qt::ApplicationModal);
    alert.exec();
}

} // namespace

void PlistPlainTextViewerWindowController::_showErrorAlertWithMessage(const QString &message,
                                                                      const QString &informativeText) {
    runModalAlert(QMessageBox::Warning, message, informativeText, window());
}

void PlistPlainTextViewerWindowController::_presentError(const QString &description, const QString &reason) {
    runModalAlert(QMessageBox::Critical, description, reason, window());
}

void PlistPlainTextViewerWindowController::windowWillClose() {
    if (_windowClosed)
        return;
    _windowClosed = true;
    // The loads stop within a megabyte's work, on their own threads.
    _textLoad->cancel();
    _outlineLoad->cancel();
    if (_delegate)
        _delegate->plistPlainTextViewerWindowControllerDidFinish(this);
}

} // namespace corvane

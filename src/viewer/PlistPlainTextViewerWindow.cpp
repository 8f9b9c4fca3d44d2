/*
 * Holds a file's text view and its property-list outline as two pages behind a tab bar. Below them
 * sits a bar for line wrapping and font size, and above them a notice for binary files. The chosen
 * view and the wrap setting are restored from ViewerSettings at construction and saved whenever
 * they change. Find, find-next, find-previous and Escape act on the find bar of the view shown,
 * while go-to-line acts only on the text. didAppear is queued once after the first show, and
 * closing cancels the syntax highlighter before windowWillClose is emitted.
 */
#include "PlistPlainTextViewerWindow.h"

#include "FindBar.h"
#include "LargeTextView.h"
#include "OutlineFindBar.h"
#include "PlistOutlineView.h"
#include "PlistSyntaxHighlighter.h"
#include "ViewerSettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QShortcut>
#include <QShowEvent>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

// The text find bar and the highlighter are built on _textView, which is created just before them
// in this list.
PlistPlainTextViewerWindow::PlistPlainTextViewerWindow(QWidget *parent)
    : QWidget(parent, Qt::Window),
      _textView(new LargeTextView(this)), _findBar(new FindBar(_textView, this)),
      _syntaxHighlighter(new PlistSyntaxHighlighter(_textView)),
      _activityIndicator(new QProgressBar(this)),
      _fontSizeSlider(new QSlider(Qt::Horizontal, this)), _wrapLinesCheckBox(new QCheckBox(this)),
      _binaryPropertyListNotice(new QLabel(this)), _viewTabs(new QTabBar(this)), _views(new QStackedWidget(this)),
      _textPage(new QWidget(this)), _outlineView(new PlistOutlineView(this)),
      _compareWithAction(new QAction(this)) {
    setObjectName(QStringLiteral("PlistPlainTextViewerWindowController"));
    resize(640, 720);

    _textView->setObjectName(QStringLiteral("textView"));
    _textView->setAccessibleName(tr("File contents"));
    // Property lists are indented structures; a fixed-pitch font keeps them readable.
    _textView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    // An empty range makes the bar an indefinite busy indicator.
    _activityIndicator->setObjectName(QStringLiteral("activityIndicator"));
    _activityIndicator->setRange(0, 0);
    _activityIndicator->setTextVisible(false);
    _activityIndicator->setMaximumWidth(120);
    _activityIndicator->setVisible(false);

    _fontSizeSlider->setObjectName(QStringLiteral("fontSizeSlider"));
    _fontSizeSlider->setRange(minimumFontSize, maximumFontSize);
    _fontSizeSlider->setValue(initialFontSize);
    _fontSizeSlider->setMaximumWidth(200);
    _fontSizeSlider->setToolTip(tr("Font size"));
    _fontSizeSlider->setAccessibleName(tr("Font size"));

    _wrapLinesCheckBox->setObjectName(QStringLiteral("wrapLinesCheckBox"));
    _wrapLinesCheckBox->setText(tr("Wrap long lines"));
    _wrapLinesCheckBox->setAccessibleName(tr("Wrap long lines"));
    // The saved choice is set and applied before the toggled handler is connected, so restoring it
    // does not save it again.
    _wrapLinesCheckBox->setChecked(ViewerSettings::wrapsLongLines());
    _textView->setWrapsLines(_wrapLinesCheckBox->isChecked());
    connect(_wrapLinesCheckBox, &QCheckBox::toggled, this, [this](bool wraps) {
        _textView->setWrapsLines(wraps);
        ViewerSettings::setWrapsLongLines(wraps);
    });

    auto *bottomBar = new QHBoxLayout;
    bottomBar->addWidget(_activityIndicator);
    bottomBar->addStretch(1);
    bottomBar->addWidget(_wrapLinesCheckBox);
    // Leaves one 'M' width of space between the check box and the font-size controls.
    bottomBar->addSpacing(fontMetrics().horizontalAdvance(QLatin1Char('M')));
    auto *smallA = new QLabel(QStringLiteral("A"), this);
    QFont smallFont = smallA->font();
    // Letters at 0.8 and 1.3 times the label font stand at the slider's two ends.
    smallFont.setPointSizeF(smallFont.pointSizeF() * 0.8);
    smallA->setFont(smallFont);
    auto *largeA = new QLabel(QStringLiteral("A"), this);
    QFont largeFont = largeA->font();
    largeFont.setPointSizeF(largeFont.pointSizeF() * 1.3);
    largeA->setFont(largeFont);
    bottomBar->addWidget(smallA);
    bottomBar->addWidget(_fontSizeSlider);
    bottomBar->addWidget(largeA);

    _binaryPropertyListNotice->setObjectName(QStringLiteral("binaryPropertyListNotice"));
    _binaryPropertyListNotice->setText(tr("This file is a binary property list, shown here as XML."));
    _binaryPropertyListNotice->setTextFormat(Qt::PlainText);
    _binaryPropertyListNotice->setContentsMargins(8, 4, 8, 4);
    _binaryPropertyListNotice->setVisible(false);

    // The text and its find bar are one page; the outline, with its own find bar, the other.
    auto *textPageLayout = new QVBoxLayout(_textPage);
    textPageLayout->setContentsMargins(0, 0, 0, 0);
    textPageLayout->setSpacing(0);
    textPageLayout->addWidget(_findBar);
    textPageLayout->addWidget(_textView, 1);
    // Focusing the text page focuses the text view, which _viewTabChanged relies on when it
    // focuses the current page.
    _textPage->setFocusProxy(_textView);
    _views->setObjectName(QStringLiteral("views"));
    _views->addWidget(_textPage);
    _views->addWidget(_outlineView);

    // In the order of ViewerView.
    _viewTabs->setObjectName(QStringLiteral("viewTabs"));
    _viewTabs->setAccessibleName(tr("View"));
    _viewTabs->setDocumentMode(true);
    _viewTabs->setExpanding(false);
    _viewTabs->addTab(tr("Text"));
    _viewTabs->setTabToolTip(0, tr("The file’s text (Ctrl+1)"));
    _viewTabs->addTab(tr("Outline"));
    _viewTabs->setTabToolTip(1, tr("The property list’s keys, types and values (Ctrl+2)"));
    // The tab index equals the ViewerView value, so the saved view picks its tab. This is set
    // before currentChanged is connected, so restoring neither saves the setting again nor emits
    // viewChanged.
    _viewTabs->setCurrentIndex(int(ViewerSettings::shownView()));
    _views->setCurrentIndex(_viewTabs->currentIndex());
    // Wrapping is the text's; the outline's rows are one line each.
    _wrapLinesCheckBox->setVisible(currentView() == ViewerView::Text);
    connect(_viewTabs, &QTabBar::currentChanged, this, &PlistPlainTextViewerWindow::_viewTabChanged);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->addWidget(_binaryPropertyListNotice);
    auto *tabsMargins = new QHBoxLayout;
    tabsMargins->setContentsMargins(8, 0, 8, 0);
    tabsMargins->addWidget(_viewTabs);
    tabsMargins->addStretch(1);
    layout->addLayout(tabsMargins);
    layout->addWidget(_views, 1);
    auto *bottomBarMargins = new QHBoxLayout;
    bottomBarMargins->setContentsMargins(8, 0, 8, 0);
    bottomBarMargins->addLayout(bottomBar);
    layout->addLayout(bottomBarMargins);

    _compareWithAction->setObjectName(QStringLiteral("compareWith"));
    _compareWithAction->setText(tr("Co&mpare With…"));
    _compareWithAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    // Added to the window, so its shortcut works wherever focus is inside the window.
    addAction(_compareWithAction);

    // Find, next and previous act on the view shown.
    auto *findShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(findShortcut, &QShortcut::activated, this, [this] {
        if (currentView() == ViewerView::Outline)
            _outlineView->findBar()->open();
        else
            _findBar->open();
    });
    // Shared by F3 and Shift+F3. A hidden bar is opened rather than searched, so the first press
    // shows the bar and later presses move between matches.
    const auto step = [this](bool forward) {
        if (currentView() == ViewerView::Outline) {
            OutlineFindBar *bar = _outlineView->findBar();
            if (bar->isHidden())
                bar->open();
            else if (forward)
                bar->findNext();
            else
                bar->findPrevious();
        } else if (_findBar->isHidden()) {
            _findBar->open();
        } else if (forward) {
            _findBar->findNext();
        } else {
            _findBar->findPrevious();
        }
    };
    auto *findNextShortcut = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(findNextShortcut, &QShortcut::activated, this, [step] { step(true); });
    auto *findPreviousShortcut = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
    connect(findPreviousShortcut, &QShortcut::activated, this, [step] { step(false); });
    auto *goToLineShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    connect(goToLineShortcut, &QShortcut::activated, this, [this] {
        // Lines exist only in the text view, so in the outline this shortcut does nothing.
        if (currentView() == ViewerView::Text)
            goToLineAction();
    });
    auto *showTextShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_1), this);
    connect(showTextShortcut, &QShortcut::activated, this, [this] {
        showView(ViewerView::Text);
        // Focus is set here because _viewTabChanged moves it only when it was already inside the
        // views, for instance not when it was on the tab bar.
        _textView->setFocus(Qt::ShortcutFocusReason);
    });
    auto *showOutlineShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_2), this);
    connect(showOutlineShortcut, &QShortcut::activated, this, [this] {
        showView(ViewerView::Outline);
        // The outline view passes focus on to its current page, the tree or the message, through
        // its focus proxy.
        _outlineView->setFocus(Qt::ShortcutFocusReason);
    });
}

ViewerView PlistPlainTextViewerWindow::currentView() const {
    // Any index but Outline's is read as Text.
    return _viewTabs->currentIndex() == int(ViewerView::Outline) ? ViewerView::Outline : ViewerView::Text;
}

// Selecting the tab already shown emits no currentChanged, so _viewTabChanged runs only when the
// view changes.
void PlistPlainTextViewerWindow::showView(ViewerView view) { _viewTabs->setCurrentIndex(int(view)); }

void PlistPlainTextViewerWindow::_viewTabChanged(int index) {
    // Focus left in the page going away follows to the page coming.
    QWidget *focused = QApplication::focusWidget();
    // Checked before switching pages, since the switch hides the old page and moves focus out of
    // it.
    const bool focusInViews = focused && _views->isAncestorOf(focused);
    _views->setCurrentIndex(index);
    _wrapLinesCheckBox->setVisible(currentView() == ViewerView::Text);
    if (focusInViews)
        _views->currentWidget()->setFocus(Qt::OtherFocusReason);
    const ViewerView view = currentView();
    // Saved on every change, so the next window opens on this view.
    ViewerSettings::setShownView(view);
    emit viewChanged(view);
}

QWidget *PlistPlainTextViewerWindow::_openFindBar() const {
    QWidget *bar = currentView() == ViewerView::Outline ? static_cast<QWidget *>(_outlineView->findBar())
                                                          : static_cast<QWidget *>(_findBar);
    // Null when the shown view's bar is hidden, which event() reads as no find bar being open.
    return bar->isHidden() ? nullptr : bar;
}

void PlistPlainTextViewerWindow::_closeFindBar() {
    if (currentView() == ViewerView::Outline)
        _outlineView->findBar()->close();
    else
        _findBar->close();
}

void PlistPlainTextViewerWindow::goToLineAction() {
    const LineIndex &lines = _textView->lines();
    bool accepted = false;
    // The caret's row is turned into its line and made 1-based for the default; on the first row
    // this gives 1.
    const qsizetype current = lines.lineOfRow(_textView->caret().row) + 1;
    // The dialog takes int, so the largest line offered is capped at INT_MAX for files with more
    // lines.
    const int line = QInputDialog::getInt(this, tr("Go to Line"), tr("Line (1 to %1):").arg(lines.lineCount()),
                                          int(current), 1, int(std::min<qsizetype>(lines.lineCount(), INT_MAX)), 1,
                                          &accepted);
    // Cancelling the dialog leaves the caret where it was.
    if (accepted)
        _textView->goToLine(line);
}

bool PlistPlainTextViewerWindow::event(QEvent *event) {
    // Escape closes the find bar while it is open, else the window, as it
    // closes other read-only windows. It is handled as a key, not as a
    // shortcut, so that it never clashes with a menu's Escape: while the bar
    // is open the window claims the key before shortcuts see it; otherwise a
    // menu action may take it, or the key press reaches this window.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // Accepting ShortcutOverride makes Qt deliver Escape to this window as a KeyPress
            // instead of to a shortcut. With no bar open, it goes on to the base class so that a
            // shortcut may take it.
            if (event->type() == QEvent::ShortcutOverride) {
                if (!_openFindBar())
                    return QWidget::event(event);
                event->accept();
            } else if (!_openFindBar()) {
                // close() still runs closeEvent, so the highlighter is cancelled and
                // windowWillClose is emitted.
                close();
            } else {
                _closeFindBar();
            }
            return true;
        }
    }
    return QWidget::event(event);
}

void PlistPlainTextViewerWindow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Later shows, after the window was hidden, do not call didAppear again.
    if (_hasAppeared)
        return;
    _hasAppeared = true;
    // Queued behind the show's own events (expose, first paint).
    QTimer::singleShot(0, this, &PlistPlainTextViewerWindow::didAppear);
}

void PlistPlainTextViewerWindow::closeEvent(QCloseEvent *event) {
    // The highlighter stops before windowWillClose is emitted, and the base handler runs last.
    _syntaxHighlighter->cancel();
    emit windowWillClose();
    QWidget::closeEvent(event);
}

} // namespace corvane

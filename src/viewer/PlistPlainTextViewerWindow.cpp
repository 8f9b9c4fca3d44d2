#include "PlistPlainTextViewerWindow.h"

#include "FindBar.h"
#include "LargeTextView.h"
#include "ViewerSettings.h"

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
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

PlistPlainTextViewerWindow::PlistPlainTextViewerWindow(QWidget *parent)
    : QWidget(parent, Qt::Window),
      _textView(new LargeTextView(this)), _findBar(new FindBar(_textView, this)),
      _activityIndicator(new QProgressBar(this)),
      _fontSizeSlider(new QSlider(Qt::Horizontal, this)), _wrapLinesCheckBox(new QCheckBox(this)),
      _binaryPropertyListNotice(new QLabel(this)) {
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
    bottomBar->addSpacing(fontMetrics().horizontalAdvance(QLatin1Char('M')));
    auto *smallA = new QLabel(QStringLiteral("A"), this);
    QFont smallFont = smallA->font();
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

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->addWidget(_binaryPropertyListNotice);
    layout->addWidget(_findBar);
    layout->addWidget(_textView, 1);
    auto *bottomBarMargins = new QHBoxLayout;
    bottomBarMargins->setContentsMargins(8, 0, 8, 0);
    bottomBarMargins->addLayout(bottomBar);
    layout->addLayout(bottomBarMargins);

    auto *findShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(findShortcut, &QShortcut::activated, _findBar, &FindBar::open);
    auto *findNextShortcut = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(findNextShortcut, &QShortcut::activated, this, [this] {
        if (_findBar->isHidden())
            _findBar->open();
        else
            _findBar->findNext();
    });
    auto *findPreviousShortcut = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
    connect(findPreviousShortcut, &QShortcut::activated, this, [this] {
        if (_findBar->isHidden())
            _findBar->open();
        else
            _findBar->findPrevious();
    });
    auto *goToLineShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    connect(goToLineShortcut, &QShortcut::activated, this, &PlistPlainTextViewerWindow::goToLineAction);
}

void PlistPlainTextViewerWindow::goToLineAction() {
    const LineIndex &lines = _textView->lines();
    bool accepted = false;
    const qsizetype current = lines.lineOfRow(_textView->caret().row) + 1;
    const int line = QInputDialog::getInt(this, tr("Go to Line"), tr("Line (1 to %1):").arg(lines.lineCount()),
                                          int(current), 1, int(std::min<qsizetype>(lines.lineCount(), INT_MAX)), 1,
                                          &accepted);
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
            if (event->type() == QEvent::ShortcutOverride) {
                if (_findBar->isHidden())
                    return QWidget::event(event);
                event->accept();
            } else if (_findBar->isHidden()) {
                close();
            } else {
                _findBar->close();
            }
            return true;
        }
    }
    return QWidget::event(event);
}

void PlistPlainTextViewerWindow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (_hasAppeared)
        return;
    _hasAppeared = true;
    // Queued behind the show's own events (expose, first paint).
    QTimer::singleShot(0, this, &PlistPlainTextViewerWindow::didAppear);
}

void PlistPlainTextViewerWindow::closeEvent(QCloseEvent *event) {
    emit windowWillClose();
    QWidget::closeEvent(event);
}

} // namespace corvane

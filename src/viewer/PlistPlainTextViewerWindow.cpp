#include "PlistPlainTextViewerWindow.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QShowEvent>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

PlistPlainTextViewerWindow::PlistPlainTextViewerWindow(QWidget *parent)
    : QWidget(parent, Qt::Window),
      _textView(new QPlainTextEdit(this)),
      _activityIndicator(new QProgressBar(this)),
      _fontSizeSlider(new QSlider(Qt::Horizontal, this)), _binaryPropertyListNotice(new QLabel(this)) {
    setObjectName(QStringLiteral("PlistPlainTextViewerWindowController"));
    resize(640, 720);

    _textView->setObjectName(QStringLiteral("textView"));
    _textView->setAccessibleName(tr("Property list text"));
    _textView->setReadOnly(true);
    _textView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Property lists are indented structures; a fixed-pitch font keeps them readable.
    _textView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    _textView->setLineWrapMode(QPlainTextEdit::NoWrap);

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

    auto *bottomBar = new QHBoxLayout;
    bottomBar->addWidget(_activityIndicator);
    bottomBar->addStretch(1);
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
    layout->addWidget(_textView, 1);
    auto *bottomBarMargins = new QHBoxLayout;
    bottomBarMargins->setContentsMargins(8, 0, 8, 0);
    bottomBarMargins->addLayout(bottomBar);
    layout->addLayout(bottomBarMargins);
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

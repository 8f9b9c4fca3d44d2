/*
 * Implements the conversion progress sheet: the Convert flow sets a maximum and then feeds status
 * updates, and the sheet maps fractional step counts onto an integer progress bar. Stop and Escape
 * both go through requestStop, which disables the button and emits stopRequested at most once.
 * dismiss marks the sheet finished, so a later Escape closes it normally instead of asking to stop
 * again.
 */
#include "ProgressViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace corvane {

namespace {
// The engine counts whole steps (two per file); the bar works in integers.
int progressSteps(double value) { return static_cast<int>(std::lround(std::max(0.0, value))); }
} // namespace

ProgressViewController::ProgressViewController(QWidget *window)
    : QDialog(window), _statusLabel(new QLabel(this)), _progressBar(new QProgressBar(this)),
      _stopButton(new QPushButton(tr("Stop"), this)) {
    setObjectName(storyboardIdentifier());
    setWindowTitle(tr("Converting"));
    setWindowModality(Qt::WindowModal);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    _statusLabel->setObjectName(QStringLiteral("statusLabel"));
    _progressBar->setObjectName(QStringLiteral("progressBar"));
    _progressBar->setRange(0, 1);
    _progressBar->setValue(0);
    _progressBar->setTextVisible(false);
    _progressBar->setMinimumWidth(320);
    _stopButton->setObjectName(QStringLiteral("stopButton"));
    _stopButton->setToolTip(tr("Stop the conversion; nothing is saved (Esc)"));
    _stopButton->setAutoDefault(false);
    connect(_stopButton, &QPushButton::clicked, this, &ProgressViewController::requestStop);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(_stopButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(_statusLabel);
    layout->addWidget(_progressBar);
    layout->addLayout(buttons);
    // Fixing the size to the hint after the layout is complete keeps the sheet from being resized.
    setFixedSize(sizeHint());
}

void ProgressViewController::setStatus(const QString &text, double progressValue) {
    _statusLabel->setText(text);
    // Values are rounded to whole steps and capped at the bar's maximum: 4.6 with a maximum of 4
    // shows 4, and a negative value shows 0.
    _progressBar->setValue(std::min(progressSteps(progressValue), _progressBar->maximum()));
}

void ProgressViewController::setMaxProgressValue(double maxProgressValue) {
    // A job with no items has a maximum of 0; a 0..0 bar would turn into a busy indicator.
    _progressBar->setRange(0, std::max(1, progressSteps(maxProgressValue)));
}

void ProgressViewController::present() { open(); }

void ProgressViewController::dismiss() {
    // Set before done() so that any reject arriving afterwards takes the plain close path in
    // reject().
    _dismissed = true;
    done(QDialog::Accepted);
}

void ProgressViewController::reject() {
    if (_dismissed)
        QDialog::reject();
    else
        requestStop();
}

void ProgressViewController::requestStop() {
    // A disabled button means a stop was already requested; after dismiss, no stop is sent at all.
    if (!_stopButton->isEnabled() || _dismissed)
        return;
    _stopButton->setEnabled(false);
    emit stopRequested();
}

} // namespace corvane

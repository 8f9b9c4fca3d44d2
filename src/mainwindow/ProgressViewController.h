#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

namespace corvane {

// The sheet shown on the main window while a conversion runs: a status text and a
// determinate progress bar, both driven by the Convert flow. Window-modal, made per
// run. A run cannot be cancelled, so Escape and the close button do nothing.
class ProgressViewController : public QDialog {
    Q_OBJECT
public:
    explicit ProgressViewController(QWidget *window);

    static QString storyboardIdentifier() { return QStringLiteral("ProgressViewControllerIdentifier"); }

    QLabel *statusLabel() const { return _statusLabel; }
    QProgressBar *progressBar() const { return _progressBar; }

    // The status callback's two values; the bar counts steps done out of its maximum.
    void setStatus(const QString &text, double progressValue);
    void setMaxProgressValue(double maxProgressValue);

    // Shows the sheet window-modally and returns at once.
    void present();
    // Closes the sheet for good.
    void dismiss();

    void reject() override;

private:
    QLabel *_statusLabel;
    QProgressBar *_progressBar;
    bool _dismissed = false;
};

} // namespace corvane

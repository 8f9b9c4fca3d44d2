#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace corvane {

// The sheet shown on the main window while a conversion runs: a status text, a
// determinate progress bar, both driven by the Convert flow, and a Stop button.
// Window-modal, made per run. Stop (or Escape) asks the Convert flow to stop the
// run; the sheet stays until the flow dismisses it, and has no close button.
class ProgressViewController : public QDialog {
    Q_OBJECT
public:
    explicit ProgressViewController(QWidget *window);

    static QString storyboardIdentifier() { return QStringLiteral("ProgressViewControllerIdentifier"); }

    QLabel *statusLabel() const { return _statusLabel; }
    QProgressBar *progressBar() const { return _progressBar; }
    QPushButton *stopButton() const { return _stopButton; }

    // The status callback's two values; the bar counts steps done out of its maximum.
    void setStatus(const QString &text, double progressValue);
    void setMaxProgressValue(double maxProgressValue);

    // Shows the sheet window-modally and returns at once.
    void present();
    // Closes the sheet for good.
    void dismiss();

    // Escape: the same as Stop.
    void reject() override;

signals:
    // Once per sheet, from Stop or Escape.
    void stopRequested();

private:
    void requestStop();

    QLabel *_statusLabel;
    QProgressBar *_progressBar;
    QPushButton *_stopButton;
    bool _dismissed = false;
};

} // namespace corvane

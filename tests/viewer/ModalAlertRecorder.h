#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

// Answers the application-modal message boxes that appear while it lives,
// with their default button, and records what each said. It polls, because
// a modal box runs its own event loop and a test cannot step into it.
class ModalAlertRecorder : public QObject {
public:
    struct Alert {
        QString text;
        QString informativeText;
        QMessageBox::Icon icon;
        Qt::WindowModality modality;
    };

    ModalAlertRecorder() {
        connect(&_timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            alerts.append({box->text(), box->informativeText(), box->icon(), box->windowModality()});
            box->done(QMessageBox::Ok);
        });
        _timer.start(10);
    }

    QList<Alert> alerts;

private:
    QTimer _timer;
};

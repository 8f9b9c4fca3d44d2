#pragma once

#include <QApplication>
#include <QLabel>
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
        // Every label in the box that shows text, with the format it draws it in.
        QList<std::pair<QString, Qt::TextFormat>> labels;
    };

    ModalAlertRecorder() {
        connect(&_timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            QList<std::pair<QString, Qt::TextFormat>> labels;
            for (const QLabel *label : box->findChildren<QLabel *>()) {
                if (!label->text().isEmpty())
                    labels.append({label->text(), label->textFormat()});
            }
            alerts.append({box->text(), box->informativeText(), box->icon(), box->windowModality(), labels});
            box->done(QMessageBox::Ok);
        });
        _timer.start(10);
    }

    QList<Alert> alerts;

private:
    QTimer _timer;
};

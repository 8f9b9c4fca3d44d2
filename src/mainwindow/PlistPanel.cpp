/*
 * Builds and shows the add-files dialog. makePlistRetrieverOpenPanel only configures a QFileDialog
 * that deletes itself on close. showPlistRetrieverOpenPanelAttachedToWindow wraps that dialog and
 * routes its finished() signal to a one-shot completion. It shows the dialog window-modally when a
 * parent window is given and application-modally otherwise.
 */
#include "PlistPanel.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QPointer>

#include <memory>

namespace corvane::PlistPanel {

QFileDialog *makePlistRetrieverOpenPanel(QWidget *window) {
    auto *panel = new QFileDialog(window, QCoreApplication::translate("PlistPanel", "Add Files"));
    panel->setObjectName(QStringLiteral("PlistRetrieverOpenPanel"));
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setFileMode(QFileDialog::ExistingFiles);
    // Property lists of any serialisation, then comma- and tab-separated text.
    panel->setNameFilters({QCoreApplication::translate("PlistPanel", "Property Lists and CSV Files (*.plist *.csv *.tsv *.tab)"),
                           QCoreApplication::translate("PlistPanel", "Property Lists (*.plist)"),
                           QCoreApplication::translate("PlistPanel", "CSV and TSV Files (*.csv *.tsv *.tab)")});
    // The dialog deletes itself once closed, so no caller may keep the returned pointer past the
    // panel's close.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    return panel;
}

void showPlistRetrieverOpenPanelAttachedToWindow(QWidget *window,
                                                 std::function<void(const QList<QUrl> &)> completion) {
    QFileDialog *panel = makePlistRetrieverOpenPanel(window);
    // finished() can come more than once on a reused dialog; the completion must not.
    auto pending = std::make_shared<std::function<void(const QList<QUrl> &)>>(std::move(completion));
    // The slot's context object is the panel itself, so the connection ends when the panel is
    // deleted.
    QObject::connect(panel, &QFileDialog::finished, panel, [panel, pending](int result) {
        if (!*pending)
            return;
        const auto done = std::exchange(*pending, nullptr);
        // Any result but Accepted, such as Cancel or Escape, still calls the completion, with an
        // empty list.
        done(result == QDialog::Accepted ? panel->selectedUrls() : QList<QUrl>{});
    });
    if (window) {
        panel->setWindowModality(Qt::WindowModal);
        panel->open();
    } else {
        panel->setWindowModality(Qt::ApplicationModal);
        // Without a parent there is no window to be modal on, so the panel blocks the whole
        // application in its own event loop.
        panel->exec();
    }
}

} // namespace corvane::PlistPanel

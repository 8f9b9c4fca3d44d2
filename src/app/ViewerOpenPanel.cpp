#include "ViewerOpenPanel.h"

#include <QCoreApplication>
#include <QFileDialog>

namespace corvane::ViewerOpenPanel {

QFileDialog *makePlistViewerOpenPanel(QWidget *parent) {
    auto *panel = new QFileDialog(parent);
    panel->setObjectName(QStringLiteral("PlistViewerOpenPanel"));
    panel->setWindowTitle(QCoreApplication::translate("ViewerOpenPanel", "Open in Viewer"));
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setFileMode(QFileDialog::ExistingFiles);
    // Property lists of every serialisation share the extension.
    panel->setNameFilter(QCoreApplication::translate("ViewerOpenPanel", "Property Lists (*.plist)"));
    panel->setWindowModality(Qt::ApplicationModal);
    return panel;
}

QList<QUrl> runPlistViewerOpenPanel(QWidget *parent) {
    QFileDialog *panel = makePlistViewerOpenPanel(parent);
    QList<QUrl> urls;
    if (panel->exec() == QDialog::Accepted)
        urls = panel->selectedUrls();
    delete panel;
    return urls;
}

} // namespace corvane::ViewerOpenPanel

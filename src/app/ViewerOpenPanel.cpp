#include "ViewerOpenPanel.h"

#include <QFileDialog>

namespace corvane::ViewerOpenPanel {

QFileDialog *makePlistViewerOpenPanel(QWidget *parent) {
    auto *panel = new QFileDialog(parent);
    panel->setObjectName(QStringLiteral("PlistViewerOpenPanel"));
    panel->setWindowTitle(QFileDialog::tr("Open in Viewer"));
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setFileMode(QFileDialog::ExistingFiles);
    // Property lists of every serialisation share the extension.
    panel->setNameFilter(QFileDialog::tr("Property Lists (*.plist)"));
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

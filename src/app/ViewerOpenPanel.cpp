/*
 * Builds the file dialogs for opening property lists in viewers and for picking one file to
 * compare with. Each runs modally through exec() and returns the chosen URLs, or nothing when
 * cancelled.
 */
#include "ViewerOpenPanel.h"

#include <QCoreApplication>
#include <QFileDialog>

namespace corvane::ViewerOpenPanel {

QFileDialog *makePlistViewerOpenPanel(QWidget *parent) {
    // Made on the heap with parent as its owner; runPlistViewerOpenPanel deletes it once the
    // selection has been read.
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
    // Deleted here rather than left to the parent, so repeated opens do not pile up dialogs.
    delete panel;
    return urls;
}

QUrl runCompareOpenPanel(QWidget *parent) {
    QFileDialog panel(parent);
    panel.setObjectName(QStringLiteral("CompareOpenPanel"));
    panel.setWindowTitle(QCoreApplication::translate("ViewerOpenPanel", "Compare With"));
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setFileMode(QFileDialog::ExistingFile);
    // Another version of a list is often named otherwise (a backup, a copy).
    panel.setNameFilters({QCoreApplication::translate("ViewerOpenPanel", "Property Lists (*.plist)"),
                          QCoreApplication::translate("ViewerOpenPanel", "All Files (*)")});
    // Window-modal: it blocks only the window it belongs to, unlike the application-modal viewer
    // panel.
    panel.setWindowModality(Qt::WindowModal);
    // An accepted dialog with no URL returns an empty QUrl instead of taking the first of an empty
    // list.
    if (panel.exec() != QDialog::Accepted || panel.selectedUrls().isEmpty())
        return {};
    return panel.selectedUrls().constFirst();
}

} // namespace corvane::ViewerOpenPanel

#include "AlertsAndPanels.h"

#include "FileViewerReveal.h"
#include "LongInformativeText.h"
#include "PlistPanel.h"

#include "engine/PathExtension.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace corvane {

AlertsAndPanels::~AlertsAndPanels() = default;

QString nameFilterForFileType(AlertsAndPanels::FileType type) {
    switch (type) {
    case AlertsAndPanels::FileType::PropertyList:
        return AlertsAndPanels::tr("Property Lists (*.plist)");
    case AlertsAndPanels::FileType::XMLPropertyList:
        return AlertsAndPanels::tr("XML Property Lists (*.plist *.xml)");
    case AlertsAndPanels::FileType::BinaryPropertyList:
        return AlertsAndPanels::tr("Binary Property Lists (*.plist)");
    case AlertsAndPanels::FileType::XML:
        return AlertsAndPanels::tr("XML Files (*.xml)");
    case AlertsAndPanels::FileType::JSON:
        return AlertsAndPanels::tr("JSON Files (*.json)");
    case AlertsAndPanels::FileType::Folder:
        return AlertsAndPanels::tr("Folders (*)");
    }
    return {};
}

DesktopAlertsAndPanels &DesktopAlertsAndPanels::shared() {
    static DesktopAlertsAndPanels instance;
    return instance;
}

void DesktopAlertsAndPanels::beep() { QApplication::beep(); }

void DesktopAlertsAndPanels::runModalAlert(const Alert &alert) {
    // On the heap, not the stack: the alert is a child of the active window,
    // which may be deleted while the alert is open (a viewer closing after
    // its failed load), taking the alert with it; exec() then returns.
    QPointer<QMessageBox> alive = new QMessageBox(QApplication::activeWindow());
    QMessageBox &box = *alive;
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(QApplication::applicationDisplayName());
    switch (alert.style) {
    case AlertStyle::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case AlertStyle::Informational:
        box.setIcon(QMessageBox::Information);
        break;
    case AlertStyle::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    }
    box.setText(alert.messageText);
    box.setStandardButtons(QMessageBox::Ok);
    if (alert.informativeTextIsPotentiallyLong)
        LongInformativeText::setPotentiallyLongInformativeText(box, alert.informativeText);
    else
        box.setInformativeText(alert.informativeText);
    // File and export names are shown as typed, never as markup. QMessageBox's own
    // text format leaves the informative text out, so every label is set here, last.
    for (QLabel *label : box.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    box.exec();
    delete alive.data();  // unless its window took it along
}

bool DesktopAlertsAndPanels::runModalConfirmation(const Alert &alert, const QString &confirmButtonTitle) {
    QPointer<QMessageBox> alive = new QMessageBox(QApplication::activeWindow());
    QMessageBox &box = *alive;
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setIcon(alert.style == AlertStyle::Critical ? QMessageBox::Critical
                : alert.style == AlertStyle::Informational ? QMessageBox::Information
                                                            : QMessageBox::Warning);
    box.setText(alert.messageText);
    box.setInformativeText(alert.informativeText);
    QPushButton *confirm = box.addButton(confirmButtonTitle, QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    const bool confirmed = alive && box.clickedButton() == confirm;
    delete alive.data();
    return confirmed;
}

void DesktopAlertsAndPanels::beginOpenPanel(QWidget *window, std::function<void(const QList<QUrl> &)> completion) {
    PlistPanel::showPlistRetrieverOpenPanelAttachedToWindow(window, std::move(completion));
}

void DesktopAlertsAndPanels::beginSavePanel(QWidget *window, const SavePanel &panel,
                                            std::function<void(const std::optional<QUrl> &)> completion) {
    auto *dialog = new QFileDialog(window, panel.message);
    dialog->setObjectName(QStringLiteral("ConvertedFilesSavePanel"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Moves never replace anything, so asking "Replace it?" would promise what the
    // move refuses; a name that is taken is reported when the move fails.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    QStringList filters;
    for (const FileType type : panel.allowedFileTypes)
        filters.append(nameFilterForFileType(type));
    dialog->setNameFilters(filters);
    if (!panel.nameFieldStringValue.isEmpty()) {
        dialog->selectFile(panel.nameFieldStringValue);
        // A name typed without an extension gets the proposed one ("Report" saves as
        // "Report.json"), as Linux save dialogs do; a typed extension stays.
        const QString extension = pathExtension(panel.nameFieldStringValue);
        if (!extension.isEmpty())
            dialog->setDefaultSuffix(extension);
    }
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto pending = std::make_shared<std::function<void(const std::optional<QUrl> &)>>(std::move(completion));
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, pending](int result) {
        if (!*pending)
            return;
        const auto done = std::exchange(*pending, nullptr);
        const QList<QUrl> chosen = dialog->selectedUrls();
        if (result == QDialog::Accepted && !chosen.isEmpty())
            done(chosen.first());
        else
            done(std::nullopt);
    });
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->open();
}

void DesktopAlertsAndPanels::revealInFileViewer(const QList<QUrl> &urls) {
    FileViewerReveal::activateFileViewerSelectingURLs(urls);
}

} // namespace corvane

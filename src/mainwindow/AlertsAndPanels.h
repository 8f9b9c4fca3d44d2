#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace corvane {

// Everything the main window asks of a person or of the desktop outside its own
// widgets: the beep, application-modal alerts, the open and save panels, and
// revealing files in the file manager. The window talks to this seam only, so tests
// can answer alerts and panels without a person; DesktopAlertsAndPanels is the real one.
class AlertsAndPanels {
    Q_DECLARE_TR_FUNCTIONS(AlertsAndPanels)

public:
    enum class AlertStyle { Warning, Informational, Critical };

    struct Alert {
        AlertStyle style = AlertStyle::Warning;
        QString messageText;
        QString informativeText;
        // Long texts (the list of failed files) keep the alert a bounded size.
        bool informativeTextIsPotentiallyLong = false;
    };

    // The kinds of file a save panel offers, in the order given.
    enum class FileType { PropertyList, XMLPropertyList, BinaryPropertyList, XML, JSON, Folder };

    struct SavePanel {
        QString message;
        QList<FileType> allowedFileTypes;
        QString nameFieldStringValue;
    };

    virtual ~AlertsAndPanels();

    virtual void beep() = 0;
    // Application-modal: returns once the person has dismissed the alert.
    virtual void runModalAlert(const Alert &alert) = 0;
    // Application-modal, with a button that confirms (titled as given) and Cancel
    // (the default, and Escape); true when the person confirmed.
    virtual bool runModalConfirmation(const Alert &alert, const QString &confirmButtonTitle) = 0;
    // The add-files open panel on the window; the completion runs once, with an empty
    // list when cancelled.
    virtual void beginOpenPanel(QWidget *window, std::function<void(const QList<QUrl> &)> completion) = 0;
    // A save panel, window-modal on the window; the completion runs once with the chosen
    // URL, or with nothing when cancelled.
    virtual void beginSavePanel(QWidget *window, const SavePanel &panel,
                                std::function<void(const std::optional<QUrl> &)> completion) = 0;
    // Shows the files selected in the file manager.
    virtual void revealInFileViewer(const QList<QUrl> &urls) = 0;
};

// The real desktop: QApplication::beep, QMessageBox::exec, QFileDialog, D-Bus ShowItems.
class DesktopAlertsAndPanels : public AlertsAndPanels {
public:
    void beep() override;
    void runModalAlert(const Alert &alert) override;
    bool runModalConfirmation(const Alert &alert, const QString &confirmButtonTitle) override;
    void beginOpenPanel(QWidget *window, std::function<void(const QList<QUrl> &)> completion) override;
    void beginSavePanel(QWidget *window, const SavePanel &panel,
                        std::function<void(const std::optional<QUrl> &)> completion) override;
    void revealInFileViewer(const QList<QUrl> &urls) override;

    static DesktopAlertsAndPanels &shared();
};

// The name filter a save panel shows for a file type ("JSON Files (*.json)").
QString nameFilterForFileType(AlertsAndPanels::FileType type);

} // namespace corvane

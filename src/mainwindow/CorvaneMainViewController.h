#pragma once

#include "AlertsAndPanels.h"
#include "PlistConversionTableViewDataSource.h"
#include "ProgressViewController.h"

#include "engine/PlistConversionInfoObjectDelegate.h"
#include "engine/PlistFileConversionResult.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QMimeData;
class QPushButton;

namespace corvane {

class PlistConversionInfoObject;
class PlistConversionTableModel;
class PlistConversionTableView;
class PlistFileConverter;

// The content of the main window: the queue of files waiting to be converted, the
// table that shows and edits it, and the Convert flow from the progress sheet to the
// saved files. It is the table's data source and the delegate of every queued item.
class CorvaneMainViewController : public QWidget,
                                  public PlistConversionInfoObjectDelegate,
                                  public PlistConversionTableViewDataSource {
    Q_OBJECT
    Q_PROPERTY(bool isConvertingPlistFilesOperationInProgress READ isConvertingPlistFilesOperationInProgress WRITE
                   setIsConvertingPlistFilesOperationInProgress NOTIFY isConvertingPlistFilesOperationInProgressChanged)
    Q_PROPERTY(bool isOpenPanelSheetAttached READ isOpenPanelSheetAttached NOTIFY isOpenPanelSheetAttachedChanged)
public:
    explicit CorvaneMainViewController(QWidget *parent = nullptr);
    ~CorvaneMainViewController() override;

    // State.
    bool isConvertingPlistFilesOperationInProgress() const { return _isConvertingPlistFilesOperationInProgress; }
    void setIsConvertingPlistFilesOperationInProgress(bool inProgress);
    bool isOpenPanelSheetAttached() const { return _isOpenPanelSheetAttached; }
    // True while an export name is being edited.
    bool hasEditingSession() const;
    const QList<PlistConversionInfoObject *> &plistFiles() const;

    // Controls (for the application's menus and for tests).
    PlistConversionTableView *tableView() const { return _tableView; }
    PlistConversionTableModel *tableModel() const { return _tableModel; }
    QPushButton *addFilesButton() const { return _addFilesButton; }
    QPushButton *convertButton() const { return _convertButton; }
    QPushButton *clearButton() const { return _clearButton; }
    QComboBox *exportFormatToApplyToAllPopUpButton() const { return _exportFormatToApplyToAllPopUpButton; }
    QCheckBox *applyExportOptionsToAllCheckbox() const { return _applyExportOptionsToAllCheckbox; }
    // Add Files… (Ctrl+O) and Convert (Ctrl+Return). A menu that offers these commands
    // should add these very actions: a second action with the same shortcut in the
    // window would make both shortcuts ambiguous.
    QAction *addFilesAction() const { return _addFilesAction; }
    QAction *convertAction() const { return _convertAction; }
    // The current run's progress sheet, while one is shown.
    ProgressViewController *progressSheet() const { return _progressSheet; }

    // The three preferences, read afresh on every call.
    bool shouldAutoClearConvertedItems() const;
    bool preferArrayOfDictionariesWhenConvertingCSV() const;
    QString preferredFileExtensionForXMLExport() const;

    // Where alerts and panels go; the desktop unless replaced (tests). Not owned.
    AlertsAndPanels &alertsAndPanels() const { return *_alertsAndPanels; }
    void setAlertsAndPanels(AlertsAndPanels *alertsAndPanels);

    // Adding and removing files.
    void addPlistFilesForURLs(const QList<QUrl> &urls);
    void attachOpenPanel();
    void addMoreFilesAction();
    void clearFilesAction();
    bool _doAddPlistFilesForURLs(const QList<QUrl> &urls);
    void _doRemovePlistFilesForURLs(const QList<QUrl> &urls);
    PlistConversionInfoObject *_plistObjectForPlistFileURL(const QUrl &url) const;
    void plistFileURLMovedOrDeletedForPlistConversionInfoObject(PlistConversionInfoObject *item) override;
    void _updateEnabledStateForControls();

    // Export options.
    void applyExportOptionToAllCheckboxAction();
    void exportOptionToApplyToAllPopUpButtonAction();
    void _reloadExportOptionsColumn();

    // The table's data source.
    bool shouldChangePlistConversionInfoObject(PlistConversionTableView *tableView, PlistConversionInfoObject *item,
                                               const QString &exportTitle) override;
    bool textShouldBeginEditing(PlistConversionTableView *tableView, const QModelIndex &index) override;
    QList<QAction *> rowActionsForRow(PlistConversionTableView *tableView, int row, QObject *owner) override;
    void deleteRows(PlistConversionTableView *tableView, const QList<int> &rows) override;
    DropValidation validateDrop(PlistConversionTableView *tableView, const QMimeData *data) override;
    bool acceptDrop(PlistConversionTableView *tableView, const QMimeData *data) override;

    // A dragged URL is taken when it is a local property-list or CSV/TSV file.
    static bool isAcceptableDraggedURL(const QUrl &url);
    static QList<QUrl> fileURLsOnPasteboard(const QMimeData *data);

    // Converting. Shows the progress sheet at once; while a listed file's
    // format is still being found out, the sheet says so and the run starts
    // once every format is known (Stop ends the wait).
    void convertButtonAction();
    // True from a Convert that found a format unknown until the run starts.
    bool isWaitingForInputFormats() const { return _isWaitingForInputFormats; }
    // The progress sheet's Stop: the run ends, nothing is saved, the list stays as
    // it was, and its temporary folder goes.
    void stopConversionAction();
    // For a program that is quitting: stops the run like Stop, and from here on its
    // remaining steps (the failure alert's aftermath, the save panel, the moves)
    // save nothing and only clean up.
    void abandonConversion();
    bool isConversionAbandoned() const { return _isConversionAbandoned; }
    void _doShowWarningAlertAboutLossyTextConversionForSuccessfullyConvertedObject(
        const PlistFileConversionSuccess &success, const std::optional<QString> &convertedFilename);
    // The same kind of alert for a CSV file whose first row names a column more
    // than once: its records hold only the later column's value.
    void _doShowWarningAlertAboutRepeatedCSVHeadersForSuccessfullyConvertedObject(
        const PlistFileConversionSuccess &success, const std::optional<QString> &convertedFilename);
    // The failure alert's informative text: one entry per failure, separated by an
    // empty line, ending with a line break.
    // Each failure under the user's own file (with the export name when it
    // differs) when `converter` knows the item, else under the URL it names.
    static QString failureListText(const QList<PlistFileConversionFailure> &failures,
                                   const PlistFileConverter *converter = nullptr);

signals:
    void isConvertingPlistFilesOperationInProgressChanged(bool inProgress);
    void isOpenPanelSheetAttachedChanged(bool attached);

private:
    void buildLayout();
    void setIsOpenPanelSheetAttached(bool attached);
    void removeItems(const QList<PlistConversionInfoObject *> &items);
    void removeItemsHeldForEditCommit();
    void presentError(const Error &error);
    void conversionDidComplete(const std::shared_ptr<PlistFileConverter> &converter, bool severalFiles,
                               const std::optional<QList<PlistFileConversionSuccess>> &successes,
                               const QList<PlistFileConversionFailure> &failures);
    void saveConvertedFiles(const QUrl &destination, bool severalFiles,
                            const QList<PlistFileConversionSuccess> &successes);
    void finishConversion(const std::shared_ptr<PlistFileConverter> &converter);
    // Makes the job and starts the run under the progress sheet.
    void startConversionRun();
    // Starts the run that Convert deferred, once no row's format is unknown.
    void startConversionRunOnceFormatsAreKnown();

    PlistConversionTableModel *_tableModel;
    PlistConversionTableView *_tableView;
    QPushButton *_addFilesButton;
    QPushButton *_convertButton;
    QPushButton *_clearButton;
    QComboBox *_exportFormatToApplyToAllPopUpButton;
    QCheckBox *_applyExportOptionsToAllCheckbox;
    QAction *_addFilesAction;
    QAction *_convertAction;
    QPointer<ProgressViewController> _progressSheet;
    // The job of the run in progress, while there is one.
    std::weak_ptr<PlistFileConverter> _runningConverter;
    bool _isConversionAbandoned = false;
    // Convert was pressed while some format was still being found out.
    bool _isWaitingForInputFormats = false;
    AlertsAndPanels *_alertsAndPanels;
    bool _isConvertingPlistFilesOperationInProgress = false;
    bool _isOpenPanelSheetAttached = false;
    // Items whose files went while an export name was being committed; they leave
    // once the commit is over.
    QList<QPointer<PlistConversionInfoObject>> _removalsHeldForEditCommit;

    // The last drag's answer, so a drag of many files is looked at once, not on every move.
    const QMimeData *_validatedDrag = nullptr;
    QList<QUrl> _validatedDragURLs;
    DropValidation _validatedDragResult;
};

} // namespace corvane

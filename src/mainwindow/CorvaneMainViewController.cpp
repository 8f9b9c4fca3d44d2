/*
 * Runs the main window's file list and its conversions. It owns the table model and view, the add,
 * clear and convert buttons and actions, and the one-format-for-all controls, and it serves as the
 * table's data source and as each item's delegate. Files arrive from the open panel or from drops,
 * get unique export names, and have their formats found in the background. A convert press opens a
 * progress sheet, waits until every format is known, then hands the items to a PlistFileConverter,
 * whose completion reports failures, offers a save panel and moves the results into place.
 * QPointer guards and _isConversionAbandoned cut that chain short once the run is stopped or
 * abandoned, or once this controller is gone.
 */
#include "CorvaneMainViewController.h"

#include "CorvaneMainWindow.h"
#include "ExportFormatPopUp.h"
#include "LabelledComboBoxAccessible.h"
#include "NewDirectory.h"
#include "PlistConversionTableModel.h"
#include "PlistConversionTableView.h"
#include "ProgressViewController.h"
#include "UserDefaults.h"

#include "engine/ExportNames.h"
#include "engine/FileTransfers.h"
#include "engine/PathExtension.h"
#include "engine/PlistConversionInfoObject.h"
#include "engine/PlistFileConverter.h"
#include "engine/SharedFileWatcher.h"
#include "engine/URLCorvaneExtension.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace corvane {

// _alertsAndPanels starts as the shared desktop implementation; setAlertsAndPanels can replace it.
CorvaneMainViewController::CorvaneMainViewController(QWidget *parent)
    : QWidget(parent), _tableModel(new PlistConversionTableModel(this)), _tableView(new PlistConversionTableView(this)),
      _addFilesButton(new QPushButton(tr("&Add Files…"), this)), _convertButton(new QPushButton(tr("&Convert"), this)),
      _clearButton(new QPushButton(tr("C&lear"), this)), _exportFormatToApplyToAllPopUpButton(new QComboBox(this)),
      _applyExportOptionsToAllCheckbox(new QCheckBox(tr("&Use one format for all files:"), this)),
      _addFilesAction(new QAction(tr("&Add Files…"), this)), _convertAction(new QAction(tr("&Convert"), this)),
      _alertsAndPanels(&DesktopAlertsAndPanels::shared()) {
    setObjectName(QStringLiteral("CorvaneMainViewController"));
    _tableView->setModel(_tableModel);
    _tableView->setDataSource(this);
    // Each format that becomes known may let a run that is waiting on formats start.
    connect(_tableModel, &PlistConversionTableModel::inputFormatOfItemBecameKnown, this,
            &CorvaneMainViewController::startConversionRunOnceFormatsAreKnown);
    // Removals deferred while an edit was being committed are carried out once the commit ends.
    connect(_tableView, &PlistConversionTableView::editCommitDidEnd, this,
            &CorvaneMainViewController::removeItemsHeldForEditCommit);
    buildLayout();

    _addFilesAction->setObjectName(QStringLiteral("addFilesAction"));
    _addFilesAction->setShortcut(QKeySequence::Open);
    // Window-wide, so the shortcut works wherever focus is in this window.
    _addFilesAction->setShortcutContext(Qt::WindowShortcut);
    connect(_addFilesAction, &QAction::triggered, this, &CorvaneMainViewController::addMoreFilesAction);
    addAction(_addFilesAction);

    _convertAction->setObjectName(QStringLiteral("convertAction"));
    // Ctrl with either Return or the keypad's Enter.
    _convertAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    _convertAction->setShortcutContext(Qt::WindowShortcut);
    connect(_convertAction, &QAction::triggered, this, &CorvaneMainViewController::convertButtonAction);
    addAction(_convertAction);

    connect(_addFilesButton, &QPushButton::clicked, this, &CorvaneMainViewController::addMoreFilesAction);
    connect(_clearButton, &QPushButton::clicked, this, &CorvaneMainViewController::clearFilesAction);
    connect(_convertButton, &QPushButton::clicked, this, &CorvaneMainViewController::convertButtonAction);
    connect(_applyExportOptionsToAllCheckbox, &QCheckBox::toggled, this,
            &CorvaneMainViewController::applyExportOptionToAllCheckboxAction);
    connect(_exportFormatToApplyToAllPopUpButton, &QComboBox::activated, this,
            &CorvaneMainViewController::exportOptionToApplyToAllPopUpButtonAction);

    // The list starts empty, so Convert and Clear start disabled.
    _updateEnabledStateForControls();
}

CorvaneMainViewController::~CorvaneMainViewController() {
    // The items outlive this object by a moment (they are deleted later); none may
    // call back into it.
    for (PlistConversionInfoObject *item : _tableModel->plistFiles())
        item->setDelegate(nullptr);
}

void CorvaneMainViewController::buildLayout() {
    _addFilesButton->setObjectName(QStringLiteral("addFilesButton"));
    // The tooltip shows the Open shortcut in the platform's own notation.
    _addFilesButton->setToolTip(tr("Add property lists or CSV files to the list (%1)")
                                    .arg(QKeySequence(QKeySequence::Open).toString(QKeySequence::NativeText)));
    _convertButton->setObjectName(QStringLiteral("convertButton"));
    _convertButton->setToolTip(
        tr("Convert every file in the list (%1)").arg(QKeySequence(Qt::CTRL | Qt::Key_Return).toString(QKeySequence::NativeText)));
    _clearButton->setObjectName(QStringLiteral("clearButton"));
    _clearButton->setToolTip(tr("Remove every file from the list"));
    _applyExportOptionsToAllCheckbox->setObjectName(QStringLiteral("applyExportOptionsToAllCheckbox"));
    _exportFormatToApplyToAllPopUpButton->setObjectName(QStringLiteral("exportFormatToApplyToAllPopUpButton"));
    _exportFormatToApplyToAllPopUpButton->setAccessibleName(tr("Export format for all files"));
    _exportFormatToApplyToAllPopUpButton->setAccessibleDescription(
        tr("The format every file in the list is converted to, while the check box is on"));
    // Screen readers read the check box's text before the pop-up's value.
    LabelledComboBoxAccessible::install(_exportFormatToApplyToAllPopUpButton, _applyExportOptionsToAllCheckbox);
    ExportFormatPopUp::addExportFormatItems(_exportFormatToApplyToAllPopUpButton);
    ExportFormatPopUp::selectItemWithTag(_exportFormatToApplyToAllPopUpButton, PlistFormatTypeXML);
    // The box starts off, so the pop-up starts disabled; it still names the format
    // that newly added files get.
    _applyExportOptionsToAllCheckbox->setChecked(false);
    _exportFormatToApplyToAllPopUpButton->setEnabled(false);
    for (QPushButton *button : {_addFilesButton, _convertButton, _clearButton}) {
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::StrongFocus);
    }

    auto *top = new QHBoxLayout;
    top->addWidget(_addFilesButton);
    top->addStretch(1);
    top->addWidget(_applyExportOptionsToAllCheckbox);
    top->addWidget(_exportFormatToApplyToAllPopUpButton);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(_clearButton);
    bottom->addStretch(1);
    bottom->addWidget(_convertButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(_tableView, 1);
    layout->addLayout(bottom);

    // Tab walks the window in reading order.
    setTabOrder(_addFilesButton, _applyExportOptionsToAllCheckbox);
    setTabOrder(_applyExportOptionsToAllCheckbox, _exportFormatToApplyToAllPopUpButton);
    setTabOrder(_exportFormatToApplyToAllPopUpButton, _tableView);
    setTabOrder(_tableView, _clearButton);
    setTabOrder(_clearButton, _convertButton);
}

// MARK: state

void CorvaneMainViewController::setIsConvertingPlistFilesOperationInProgress(bool inProgress) {
    // An unchanged value returns early, so the signal fires only on a real change.
    if (_isConvertingPlistFilesOperationInProgress == inProgress)
        return;
    _isConvertingPlistFilesOperationInProgress = inProgress;
    // Add Files stays off while a run is going or the open panel is up; each setter checks the
    // other flag.
    _addFilesAction->setEnabled(!inProgress && !_isOpenPanelSheetAttached);
    _convertAction->setEnabled(!inProgress);
    emit isConvertingPlistFilesOperationInProgressChanged(inProgress);
}

void CorvaneMainViewController::setIsOpenPanelSheetAttached(bool attached) {
    if (_isOpenPanelSheetAttached == attached)
        return;
    _isOpenPanelSheetAttached = attached;
    _addFilesAction->setEnabled(!attached && !_isConvertingPlistFilesOperationInProgress);
    emit isOpenPanelSheetAttachedChanged(attached);
}

bool CorvaneMainViewController::hasEditingSession() const { return _tableView->hasEditingSession(); }

const QList<PlistConversionInfoObject *> &CorvaneMainViewController::plistFiles() const {
    return _tableModel->plistFiles();
}

void CorvaneMainViewController::setAlertsAndPanels(AlertsAndPanels *alertsAndPanels) {
    // Null restores the shared desktop implementation.
    _alertsAndPanels = alertsAndPanels ? alertsAndPanels : &DesktopAlertsAndPanels::shared();
}

bool CorvaneMainViewController::shouldAutoClearConvertedItems() const {
    return UserDefaults::boolForKey(UserDefaults::AutomaticallyClearConvertedItemsKey);
}

bool CorvaneMainViewController::preferArrayOfDictionariesWhenConvertingCSV() const {
    return UserDefaults::boolForKey(UserDefaults::UseFirstCSVRowAsDictionaryKeysIfPossibleKey);
}

QString CorvaneMainViewController::preferredFileExtensionForXMLExport() const {
    return UserDefaults::stringForKey(UserDefaults::PrefFileExtensionForXMLExportKey);
}

// MARK: adding and removing files

void CorvaneMainViewController::addPlistFilesForURLs(const QList<QUrl> &urls) { _doAddPlistFilesForURLs(urls); }

void CorvaneMainViewController::attachOpenPanel() { addMoreFilesAction(); }

void CorvaneMainViewController::addMoreFilesAction() {
    // A second request while the panel is up does nothing; the completion clears the flag.
    if (_isOpenPanelSheetAttached)
        return;
    setIsOpenPanelSheetAttached(true);
    // The completion can run after this controller is destroyed; the QPointer turns it into a
    // no-op then.
    const QPointer<CorvaneMainViewController> self(this);
    _alertsAndPanels->beginOpenPanel(window(), [self](const QList<QUrl> &urls) {
        if (!self)
            return;
        self->setIsOpenPanelSheetAttached(false);
        if (!urls.isEmpty())
            self->_doAddPlistFilesForURLs(urls);
    });
}

void CorvaneMainViewController::clearFilesAction() {
    _tableModel->removeAllItems();
    _updateEnabledStateForControls();
}

// Returns true only when at least one new item was appended.
bool CorvaneMainViewController::_doAddPlistFilesForURLs(const QList<QUrl> &urls) {
    // Names are made unique against the queue as it stood before this call; the queue
    // does not change while the new items are made, so one set serves every URL.
    QSet<QString> existingNames;
    existingNames.reserve(plistFiles().size());
    for (const PlistConversionInfoObject *item : plistFiles())
        existingNames.insert(item->filenameOnExport());
    // New items take the all-files pop-up's format whether or not the check box is on.
    const PlistFormatType exportFormat = ExportFormatPopUp::selectedTag(_exportFormatToApplyToAllPopUpButton);

    QList<PlistConversionInfoObject *> newItems;
    for (const QUrl &url : urls) {
        const QString name = ExportNames::exportNameForNewItem(url, existingNames);
        // Found out on a worker thread: a large file never holds the window.
        auto *item = new PlistConversionInfoObject(url, exportFormat, name,
                                                   PlistConversionInfoObject::FormatSniffing::InBackground);
        // A file already in the list is discarded, not listed twice.
        if (_tableModel->containsEqualItem(item)) {
            delete item;
            continue;
        }
        item->setDelegate(this);
        newItems.append(item);
    }
    if (newItems.isEmpty())
        return false;
    // Only the items the model reports as appended start watching their files, which may call back
    // into this delegate.
    const QList<PlistConversionInfoObject *> appended = _tableModel->appendItems(newItems);
    for (PlistConversionInfoObject *item : appended)
        item->startWatchingAndNotifiyDelegate();
    _updateEnabledStateForControls();
    return true;
}

void CorvaneMainViewController::_doRemovePlistFilesForURLs(const QList<QUrl> &urls) {
    QList<PlistConversionInfoObject *> found;
    for (const QUrl &url : urls) {
        if (PlistConversionInfoObject *item = _plistObjectForPlistFileURL(url))
            found.append(item);
    }
    if (!found.isEmpty())
        removeItems(found);
}

PlistConversionInfoObject *CorvaneMainViewController::_plistObjectForPlistFileURL(const QUrl &url) const {
    return _tableModel->_plistObjectForPlistFileURL(url);
}

void CorvaneMainViewController::plistFileURLMovedOrDeletedForPlistConversionInfoObject(PlistConversionInfoObject *item) {
    // A second notice for the same item finds it gone and changes nothing.
    removeItems({item});
}

void CorvaneMainViewController::removeItems(const QList<PlistConversionInfoObject *> &items) {
    // A refused name's alert runs events inside the commit; removing a row then would
    // delete the editor that Qt goes on using once the alert is dismissed.
    if (_tableView->isCommittingEdit()) {
        // The held list stores QPointers, so an item deleted before the replay is skipped then.
        for (PlistConversionInfoObject *item : items)
            _removalsHeldForEditCommit.append(item);
        return;
    }
    _tableModel->removeItems(items);
    _updateEnabledStateForControls();
    // A run waiting for formats may wait for these no longer.
    startConversionRunOnceFormatsAreKnown();
}

void CorvaneMainViewController::removeItemsHeldForEditCommit() {
    QList<PlistConversionInfoObject *> live;
    // std::exchange empties the held list before it is replayed, so the replay starts from a clean
    // list.
    for (const QPointer<PlistConversionInfoObject> &item : std::exchange(_removalsHeldForEditCommit, {})) {
        if (item)
            live.append(item);
    }
    if (!live.isEmpty())
        removeItems(live);
}

// Convert and Clear need at least one listed file.
void CorvaneMainViewController::_updateEnabledStateForControls() {
    const bool hasFiles = !plistFiles().isEmpty();
    _convertButton->setEnabled(hasFiles);
    _clearButton->setEnabled(hasFiles);
}

// MARK: export options

void CorvaneMainViewController::applyExportOptionToAllCheckboxAction() {
    // Turning the box on applies the pop-up's format to every item and locks the per-row formats;
    // turning it off unlocks them and leaves each item's format as it was.
    const bool on = _applyExportOptionsToAllCheckbox->isChecked();
    if (on)
        _tableModel->setExportFormatForAllItems(ExportFormatPopUp::selectedTag(_exportFormatToApplyToAllPopUpButton));
    _tableModel->setExportFormatEditable(!on);
    _reloadExportOptionsColumn();
    _exportFormatToApplyToAllPopUpButton->setEnabled(on);
}

void CorvaneMainViewController::exportOptionToApplyToAllPopUpButtonAction() {
    // The pop-up is enabled only while the box is on, so a choice here always applies to all
    // items.
    _tableModel->setExportFormatForAllItems(ExportFormatPopUp::selectedTag(_exportFormatToApplyToAllPopUpButton));
    _reloadExportOptionsColumn();
}

void CorvaneMainViewController::_reloadExportOptionsColumn() { _tableModel->reloadExportOptionsColumn(); }

// MARK: the table's data source

bool CorvaneMainViewController::shouldChangePlistConversionInfoObject(PlistConversionTableView *,
                                                                      PlistConversionInfoObject *item,
                                                                      const QString &exportTitle) {
    // The name becomes a file name inside the run's private folder; one that names a
    // folder level ("/", ".", "..") or cannot be a file name (NUL) would put the
    // converted file somewhere else, so it is refused outright.
    if (const std::optional<QString> reason = ExportNames::whyExportNameIsUnsafe(exportTitle)) {
        _alertsAndPanels->beep();
        _alertsAndPanels->runModalAlert({AlertsAndPanels::AlertStyle::Warning, tr("Export Name Not Allowed"),
                                         tr("“%1” cannot be used as an export name. %2\nPlease choose a different name.")
                                             .arg(exportTitle, *reason)});
        return false;
    }
    // The comparison ignores case, and the item being renamed is skipped, so keeping its own name
    // or changing only its case is allowed.
    for (const PlistConversionInfoObject *other : plistFiles()) {
        if (other == item)
            continue;
        if (other->filenameOnExport().compare(exportTitle, Qt::CaseInsensitive) == 0) {
            _alertsAndPanels->beep();
            _alertsAndPanels->runModalAlert(
                {AlertsAndPanels::AlertStyle::Warning, tr("Export Name Must Be Unique"),
                 tr("You already have a file in the group set to export a file named: %1.\nEach filename to export must "
                    "be unique. Please choose a different name.")
                     .arg(exportTitle)});
            return false;
        }
    }
    return true;
}

bool CorvaneMainViewController::textShouldBeginEditing(PlistConversionTableView *tableView, const QModelIndex &) {
    // Editing is refused, with a beep, while a row's actions are showing.
    if (tableView->rowActionsVisible()) {
        _alertsAndPanels->beep();
        return false;
    }
    return true;
}

QList<QAction *> CorvaneMainViewController::rowActionsForRow(PlistConversionTableView *tableView, int row,
                                                             QObject *owner) {
    PlistConversionInfoObject *item = _tableModel->itemAtRow(row);
    // No actions for a row past the end, or while a name is being edited.
    if (!item || tableView->hasEditingSession())
        return {};
    auto *remove = new QAction(tr("Remove"), owner);
    remove->setObjectName(QStringLiteral("removeRowAction"));
    // The action names the item, not the row number: the queue can change while the
    // menu is open (a file moved away), and then the row would name another file.
    const QPointer<PlistConversionInfoObject> target(item);
    QList<PlistConversionInfoObject *> targets{item};
    const auto selected = tableView->selectionModel()->selectedRows();
    bool rowIsSelected = false;
    // When the clicked row belongs to a selection of several rows, the action removes every
    // selected row and its title counts them; otherwise it removes only the clicked row.
    for (const QModelIndex &index : selected)
        rowIsSelected = rowIsSelected || index.row() == row;
    if (rowIsSelected && selected.size() > 1) {
        targets.clear();
        for (const QModelIndex &index : selected)
            targets.append(_tableModel->itemAtRow(index.row()));
        remove->setText(tr("Remove %n Files", nullptr, static_cast<int>(targets.size())));
    }
    QList<QPointer<PlistConversionInfoObject>> guarded;
    for (PlistConversionInfoObject *each : targets)
        guarded.append(each);
    // Only the items still alive when the action fires are removed.
    connect(remove, &QAction::triggered, this, [this, guarded] {
        QList<PlistConversionInfoObject *> live;
        for (const auto &each : guarded) {
            if (each)
                live.append(each);
        }
        removeItems(live);
    });
    return {remove};
}

void CorvaneMainViewController::deleteRows(PlistConversionTableView *tableView, const QList<int> &rows) {
    // Rows are not deleted while a name is being edited; rows with no item are skipped.
    if (tableView->hasEditingSession())
        return;
    QList<PlistConversionInfoObject *> items;
    for (const int row : rows) {
        if (PlistConversionInfoObject *item = _tableModel->itemAtRow(row))
            items.append(item);
    }
    if (!items.isEmpty())
        removeItems(items);
}

bool CorvaneMainViewController::isAcceptableDraggedURL(const QUrl &url) {
    return URLCorvaneExtension::representsPlistFile(url) || URLCorvaneExtension::representsCSVFile(url);
}

QList<QUrl> CorvaneMainViewController::fileURLsOnPasteboard(const QMimeData *data) {
    QList<QUrl> fileURLs;
    // A null mime data, or one without URLs, gives an empty list.
    if (!data || !data->hasUrls())
        return fileURLs;
    const QList<QUrl> urls = data->urls();
    for (const QUrl &url : urls) {
        // A path with a NUL or another control character is no file to list.
        if (URLCorvaneExtension::localFilePath(url))
            fileURLs.append(url);
    }
    return fileURLs;
}

PlistConversionTableViewDataSource::DropValidation CorvaneMainViewController::validateDrop(PlistConversionTableView *,
                                                                                         const QMimeData *data) {
    const QList<QUrl> urls = fileURLsOnPasteboard(data);
    // The same drag data with the same URLs returns the earlier tally, without checking each file
    // again.
    if (data == _validatedDrag && urls == _validatedDragURLs)
        return _validatedDragResult;
    DropValidation validation;
    for (const QUrl &url : urls) {
        if (isAcceptableDraggedURL(url))
            ++validation.acceptableCount;
        else
            ++validation.refusedCount;
    }
    // Text and other non-file items on the drag count as refused, too.
    if (data && data->hasUrls())
        validation.refusedCount += static_cast<int>(data->urls().size() - urls.size());
    _validatedDrag = data;
    _validatedDragURLs = urls;
    _validatedDragResult = validation;
    return validation;
}

bool CorvaneMainViewController::acceptDrop(PlistConversionTableView *, const QMimeData *data) {
    // Clearing the cache makes a later drag validate afresh. False comes back when nothing is
    // acceptable or every file is already listed.
    _validatedDrag = nullptr;
    _validatedDragURLs.clear();
    QList<QUrl> acceptable;
    const QList<QUrl> urls = fileURLsOnPasteboard(data);
    for (const QUrl &url : urls) {
        if (isAcceptableDraggedURL(url))
            acceptable.append(url);
    }
    if (acceptable.isEmpty())
        return false;
    return _doAddPlistFilesForURLs(acceptable);
}

// MARK: converting

QString CorvaneMainViewController::failureListText(const QList<PlistFileConversionFailure> &failures,
                                                   const PlistFileConverter *converter) {
    // One block per failure: the file's display name, an optional exported-as note, then the
    // reason, with each block ending in a newline.
    QString text;
    bool first = true;
    // Indices already matched are passed back to the converter on each lookup.
    QList<qsizetype> itemsNamed;
    for (const PlistFileConversionFailure &failure : failures) {
        if (!first)
            text += QLatin1Char('\n');
        first = false;
        const std::optional<QString> &description = failure.failureError().userInfo().localizedDescription;
        // A missing or empty description becomes "Unexpected error".
        QString reason = description && !description->isEmpty() ? *description : tr("Unexpected error");
        // A working copy is a file the user never chose, deleted a moment later.
        const std::optional<qsizetype> item =
            converter ? converter->itemIndexForFailedURL(failure.urlThatFailed(), itemsNamed) : std::nullopt;
        if (item) {
            itemsNamed << *item;
            const QUrl &source = converter->originalURLsArray().at(*item);
            const QString exportName = converter->fileNamesForExportArray().value(*item);
            const QString sourceName = lastPathComponent(source.toLocalFile());
            text += URLCorvaneExtension::userInterfaceDisplayString(source);
            // The note appears only when the export name differs from the source name both with
            // and without its extension; e.g. data.plist exported as "data" adds no note, exported
            // as "other" it does.
            if (!exportName.isEmpty() && exportName != sourceName && exportName != deletingPathExtension(sourceName))
                text += tr(" (exported as “%1”)").arg(exportName);
            // The tool's message names the file it read: the working copy.
            reason = converter->reasonNamingSource(reason, failure.urlThatFailed(), *item);
        } else {
            text += URLCorvaneExtension::userInterfaceDisplayString(failure.urlThatFailed());
        }
        text += tr("\nReason: %1").arg(reason);
        text += QLatin1Char('\n');
    }
    return text;
}

void CorvaneMainViewController::convertButtonAction() {
    // A folder above a listed file may have moved since it was listed, unseen by
    // the watcher: such a row leaves now, as for any move, rather than fail the run.
    if (!_isConvertingPlistFilesOperationInProgress) {
        if (const QList<PlistConversionInfoObject *> gone = SharedFileWatcher::instance().recheckListedFiles(); !gone.isEmpty())
            removeItems(gone);
    }
    if (plistFiles().isEmpty()) {
        _alertsAndPanels->beep();
        return;
    }
    // A second press while a run is going (a shortcut that slipped past the sheet)
    // would start a second run over the same files.
    if (_isConvertingPlistFilesOperationInProgress)
        return;
    setIsConvertingPlistFilesOperationInProgress(true);
    // Reset for each run, so an earlier abandon has no effect on this one.
    _isConversionAbandoned = false;

    // Ends an export-name edit in progress, so the name typed so far is committed
    // before the items are handed over.
    if (auto *mainWindow = qobject_cast<CorvaneMainWindow *>(window()))
        mainWindow->makeFirstResponder(nullptr);
    else if (QWidget *focus = window()->focusWidget())
        focus->clearFocus();

    auto *sheet = new ProgressViewController(window());
    // The sheet deletes itself when closed; Stop on it ends the wait or the run.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    _progressSheet = sheet;
    sheet->present();
    connect(sheet, &ProgressViewController::stopRequested, this, &CorvaneMainViewController::stopConversionAction);

    // A file still being looked at (a large one, a slow disk) decides how it
    // converts: the run starts once every format is known, and Stop ends
    // the wait.
    if (_tableModel->hasItemsWithUnknownInputFormat()) {
        _isWaitingForInputFormats = true;
        // The status is shown with zero progress.
        sheet->setStatus(tr("Checking File Formats..."), 0.0);
        return;
    }
    startConversionRun();
}

void CorvaneMainViewController::startConversionRunOnceFormatsAreKnown() {
    // Called after each format becomes known and after each removal; it acts only while a run
    // waits and no unknown format remains.
    if (!_isWaitingForInputFormats || _tableModel->hasItemsWithUnknownInputFormat())
        return;
    _isWaitingForInputFormats = false;
    // Every file went meanwhile: nothing to convert.
    if (plistFiles().isEmpty()) {
        if (_progressSheet)
            _progressSheet->dismiss();
        setIsConvertingPlistFilesOperationInProgress(false);
        return;
    }
    startConversionRun();
}

void CorvaneMainViewController::startConversionRun() {
    const bool severalFiles = plistFiles().size() > 1;
    ProgressViewController *sheet = _progressSheet;
    // A sheet that is already gone means no run: the in-progress flag is cleared and nothing is
    // converted.
    if (!sheet) {
        setIsConvertingPlistFilesOperationInProgress(false);
        return;
    }
    sheet->setStatus(tr("Copying Source Plist Files..."), 0.0);

    auto converter = std::make_shared<PlistFileConverter>(plistFiles(), preferredFileExtensionForXMLExport());
    converter->setShouldAttemptToConvertCSVFilesToArrayOfDictionariesPlist(preferArrayOfDictionariesWhenConvertingCSV());
    sheet->setMaxProgressValue(converter->maxProgressValue());
    // The controller keeps only a weak reference (locked when Stop is pressed); the shared_ptr
    // captured by the completion keeps the converter alive until the run ends.
    _runningConverter = converter;

    const QPointer<CorvaneMainViewController> self(this);
    const QPointer<ProgressViewController> sheetGuard(sheet);
    converter->startWithStatusBlock(
        [sheetGuard](const QString &statusText, double progressValue) {
            // Status updates are dropped once the sheet is gone.
            if (sheetGuard)
                sheetGuard->setStatus(statusText, progressValue);
        },
        [self, sheetGuard, converter, severalFiles](const std::optional<QList<PlistFileConversionSuccess>> &successes,
                                                    const QList<PlistFileConversionFailure> &failures) {
            if (sheetGuard)
                sheetGuard->dismiss();
            if (!self) {
                // With the controller gone, the completion still cleans up the run's files.
                converter->cleanUp();
                return;
            }
            // Stopped: what the run got as far as doing is thrown away, unseen.
            if (converter->isStopRequested()) {
                self->finishConversion(converter);
                return;
            }
            self->conversionDidComplete(converter, severalFiles, successes, failures);
        });
}

void CorvaneMainViewController::conversionDidComplete(const std::shared_ptr<PlistFileConverter> &converter,
                                                      bool severalFiles,
                                                      const std::optional<QList<PlistFileConversionSuccess>> &successes,
                                                      const QList<PlistFileConversionFailure> &failures) {
    // Failures are reported first, in an alert whose long list keeps it a bounded size; saving
    // what succeeded follows.
    if (!failures.isEmpty()) {
        _alertsAndPanels->beep();
        _alertsAndPanels->runModalAlert({AlertsAndPanels::AlertStyle::Critical,
                                         severalFiles ? tr("Encountered errors when attempting to convert the following files:")
                                                      : tr("Encountered error when attempting to convert the file:"),
                                         failureListText(failures, converter.get()), true});
    }
    // No save panel when nothing succeeded or the run was abandoned; finishConversion cleans up
    // either way.
    if (!successes || successes->isEmpty() || _isConversionAbandoned) {
        finishConversion(converter);
        return;
    }

    using FileType = AlertsAndPanels::FileType;
    AlertsAndPanels::SavePanel panel;
    panel.allowedFileTypes = {FileType::PropertyList, FileType::XMLPropertyList, FileType::BinaryPropertyList,
                              FileType::XML, FileType::JSON};
    // With several files, Folder comes first, so the panel opens offering a folder.
    if (severalFiles) {
        panel.allowedFileTypes.prepend(FileType::Folder);
        panel.message = tr("Name the directory to save the converted plist files in.");
    } else {
        panel.message = tr("Save the converted plist file.");
        const QString convertedName = lastPathComponent(successes->first().urlThatSucceeded().toLocalFile());
        const QString extension = pathExtension(convertedName);
        // A single .xml or .json result moves its own type to the front; e.g. out.json gives JSON,
        // Property List, XML Property List, Binary Property List, XML.
        if (extension == u"xml") {
            panel.allowedFileTypes.removeAll(FileType::XML);
            panel.allowedFileTypes.prepend(FileType::XML);
        } else if (extension == u"json") {
            panel.allowedFileTypes.removeAll(FileType::JSON);
            panel.allowedFileTypes.prepend(FileType::JSON);
        }
        panel.nameFieldStringValue = convertedName;
    }

    const QPointer<CorvaneMainViewController> self(this);
    // Copied into the lambda, which outlives this call.
    const QList<PlistFileConversionSuccess> converted = *successes;
    _alertsAndPanels->beginSavePanel(window(), panel,
                                     [self, converter, severalFiles, converted](const std::optional<QUrl> &destination) {
                                         if (!self) {
                                             converter->cleanUp();
                                             return;
                                         }
                                         // Cancelling, or an abandon while the panel was up, skips
                                         // saving; finishConversion runs in every case.
                                         if (destination && !self->_isConversionAbandoned)
                                             self->saveConvertedFiles(*destination, severalFiles, converted);
                                         self->finishConversion(converter);
                                     });
}

void CorvaneMainViewController::saveConvertedFiles(const QUrl &destination, bool severalFiles,
                                                   const QList<PlistFileConversionSuccess> &successes) {
    if (!severalFiles) {
        const PlistFileConversionSuccess &success = successes.first();
        Error error;
        // The move never replaces an existing file; on failure the error is shown and nothing is
        // revealed or cleared.
        if (!FileTransfers::moveFileWithoutOverwriting(success.urlThatSucceeded(), destination, &error)) {
            _alertsAndPanels->beep();
            presentError(error);
            return;
        }
        _alertsAndPanels->revealInFileViewer({destination});
        // With a single file, auto-clear empties the whole list.
        if (shouldAutoClearConvertedItems())
            clearFilesAction();
        if (success.usedLossyConversion())
            _doShowWarningAlertAboutLossyTextConversionForSuccessfullyConvertedObject(
                success, lastPathComponent(destination.toLocalFile()));
        if (!success.repeatedHeaderCells().isEmpty())
            _doShowWarningAlertAboutRepeatedCSVHeadersForSuccessfullyConvertedObject(
                success, lastPathComponent(destination.toLocalFile()));
        return;
    }

    // A name typed with an extension (out.plist) names the folder without it.
    QString directoryPath = destination.toLocalFile();
    const QString withoutExtension = deletingPathExtension(directoryPath);
    // Stripping the extension is skipped when it would leave no name, and the path is kept as
    // typed.
    if (!lastPathComponent(withoutExtension).isEmpty())
        directoryPath = withoutExtension;
    const QUrl directory = QUrl::fromLocalFile(directoryPath);
    // On an error creating the folder, nothing is moved.
    if (const std::optional<Error> error = NewDirectory::createNewDirectory(directory)) {
        _alertsAndPanels->beep();
        presentError(*error);
        return;
    }
    QList<QUrl> moved;
    QList<QUrl> movedSources;
    for (const PlistFileConversionSuccess &success : successes) {
        // Quitting while an alert of this loop was up: nothing more is moved.
        if (_isConversionAbandoned)
            break;
        // Each file keeps its converted file name inside the new folder.
        const QUrl target =
            QUrl::fromLocalFile(directoryPath + QLatin1Char('/') + lastPathComponent(success.urlThatSucceeded().toLocalFile()));
        Error error;
        if (!FileTransfers::moveFileWithoutOverwriting(success.urlThatSucceeded(), target, &error)) {
            _alertsAndPanels->beep();
            presentError(error);
            // A failed move is reported, and the loop goes on with the rest.
            continue;
        }
        moved.append(target);
        // The original source is recorded, so auto-clear can find the listed row.
        movedSources.append(success.sourceURLMappedToSucceededURL());
        if (success.usedLossyConversion())
            _doShowWarningAlertAboutLossyTextConversionForSuccessfullyConvertedObject(success, std::nullopt);
        if (!success.repeatedHeaderCells().isEmpty())
            _doShowWarningAlertAboutRepeatedCSVHeadersForSuccessfullyConvertedObject(success, std::nullopt);
    }
    if (moved.isEmpty())
        return;
    _alertsAndPanels->revealInFileViewer(moved);
    // Here auto-clear removes only the rows whose files were moved, unlike the single-file case.
    if (shouldAutoClearConvertedItems())
        _doRemovePlistFilesForURLs(movedSources);
}

// Every ending of a run while the controller lives comes here: the weak reference is dropped, the
// controls are re-enabled, and the run's files are cleaned up.
void CorvaneMainViewController::finishConversion(const std::shared_ptr<PlistFileConverter> &converter) {
    _runningConverter.reset();
    setIsConvertingPlistFilesOperationInProgress(false);
    converter->cleanUp();
}

void CorvaneMainViewController::stopConversionAction() {
    if (_isWaitingForInputFormats) {
        // Stopped before the run began: nothing was copied, nothing to clean up.
        _isWaitingForInputFormats = false;
        if (_progressSheet)
            _progressSheet->dismiss();
        setIsConvertingPlistFilesOperationInProgress(false);
        return;
    }
    // Once the run has started, Stop only asks the converter to stop; the completion then sees
    // isStopRequested and finishes without showing anything.
    if (const std::shared_ptr<PlistFileConverter> converter = _runningConverter.lock())
        converter->stop();
}

void CorvaneMainViewController::abandonConversion() {
    if (!_isConvertingPlistFilesOperationInProgress)
        return;
    // Marks the run abandoned, so the completion, the save panel's completion and the move loop
    // skip what remains, then stops as Stop would.
    _isConversionAbandoned = true;
    stopConversionAction();
}

void CorvaneMainViewController::presentError(const Error &error) {
    // Only the description is shown; the informative text is empty.
    _alertsAndPanels->runModalAlert({AlertsAndPanels::AlertStyle::Critical, error.localizedDescription(), {}});
}

void CorvaneMainViewController::_doShowWarningAlertAboutLossyTextConversionForSuccessfullyConvertedObject(
    const PlistFileConversionSuccess &success, const std::optional<QString> &convertedFilename) {
    _alertsAndPanels->beep();
    // When the converted name matches the source name, the shorter message is used.
    const QString converted = convertedFilename.value_or(lastPathComponent(success.urlThatSucceeded().toLocalFile()));
    const QString source = lastPathComponent(success.sourceURLMappedToSucceededURL().toLocalFile());
    const QString text =
        source == converted
            ? tr("Lossy conversion was used when converting %1. Please review the contents of the converted file.").arg(source)
            : tr("Lossy conversion was used when converting %1. Please review the contents of the converted file named %2.")
                  .arg(source, converted);
    _alertsAndPanels->runModalAlert({AlertsAndPanels::AlertStyle::Critical, tr("Lossy Text Conversion Used"), text});
}

void CorvaneMainViewController::_doShowWarningAlertAboutRepeatedCSVHeadersForSuccessfullyConvertedObject(
    const PlistFileConversionSuccess &success, const std::optional<QString> &convertedFilename) {
    _alertsAndPanels->beep();
    const QString converted = convertedFilename.value_or(lastPathComponent(success.urlThatSucceeded().toLocalFile()));
    const QString source = lastPathComponent(success.sourceURLMappedToSucceededURL().toLocalFile());
    QStringList quoted;
    for (const QString &cell : success.repeatedHeaderCells())
        quoted << tr("“%1”").arg(cell);
    const QString columns = QLocale().createSeparatedList(quoted);
    // The wording is singular or plural by the number of repeated cells; e.g. "id" and "name" read
    // as “id” and “name” in English.
    const QString text =
        (quoted.size() == 1
             ? tr("The first row of %1 repeats the column name %2. Each record holds only the value of the last column "
                  "with that name. Please review the contents of the converted file named %3.")
             : tr("The first row of %1 repeats the column names %2. Each record holds only the value of the last column "
                  "with each name. Please review the contents of the converted file named %3."))
            .arg(source, QLocale().createSeparatedList(quoted), converted);
    _alertsAndPanels->runModalAlert({AlertsAndPanels::AlertStyle::Critical, tr("Repeated Column Names"), text});
}

} // namespace corvane

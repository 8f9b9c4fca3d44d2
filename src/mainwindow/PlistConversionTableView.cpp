/*
 * Adds the file table's own behaviour on top of QTableView. It puts in its own viewport, a wheel
 * filter and a drop badge. It sends keys and clicks to the two controls of the export cell, and it
 * leaves the real decisions to the data source: whether an edit may begin, whether a name may
 * change, which actions a row offers, and what a drop adds. Row changes from the model raise a
 * reload flag that refuses name commits until the change ends. Each edit is started by first
 * setting _nextEditorKind, which takeNextEditorKind hands out once. The editing-session flag
 * follows the window's first-responder signal, which followWindow wires up whenever the table is
 * shown or moved to another parent.
 */
#include "PlistConversionTableView.h"

#include "CorvaneExportAsTableCellView.h"
#include "CorvaneFilenameTableCellView.h"
#include "CorvaneMainWindow.h"
#include "DropCountBadge.h"
#include "PlistConversionClipView.h"
#include "PlistConversionItemDelegate.h"
#include "PlistConversionTableModel.h"
#include "PlistConversionTableViewDataSource.h"
#include "PlistConversionTableViewEnclosingScrollView.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>

namespace corvane {

// The clip view is made in the initializer so it can become the viewport before anything else
// looks at viewport().
PlistConversionTableView::PlistConversionTableView(QWidget *parent)
    : QTableView(parent), _clipView(new PlistConversionClipView) {
    setObjectName(QStringLiteral("PlistConversionTableView"));
    setAccessibleName(tr("Files to convert"));
    // The viewport must be replaced before the scroll-view object is made, because that object
    // installs its wheel filter on whichever viewport exists at that moment; the badge must also
    // be a child of the final viewport.
    setViewport(_clipView);
    _enclosingScrollView = new PlistConversionTableViewEnclosingScrollView(this);
    _clipView->attach(this, _enclosingScrollView);
    _dropCountBadge = new DropCountBadge(viewport());
    setItemDelegate(new PlistConversionItemDelegate(this));

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Edits begin only where this class opens them (double-click, F2, a click on a
    // pop-up), so a plain click just selects.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the next control, so every control is reachable by Tab.
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::StrongFocus);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    // Every row has the same height, so the table never measures rows: 10,000 of them
    // cost no more to show than 10.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // No model exists yet, so this sets only the row height; the export column's width waits for
    // setModel.
    updateRowMetrics();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);

    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // A drop goes to the data source with only its MIME data and no position, so there is no place
    // between rows to point at.
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DropOnly);
}

PlistConversionTableView::~PlistConversionTableView() { disconnect(_windowConnection); }

// Cuts every connection from the old model to this view before switching, so the reload flag and
// the screen-reader text follow only the new model.
void PlistConversionTableView::setModel(QAbstractItemModel *model) {
    if (QAbstractItemModel *old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QTableView::setModel(model);
    if (!model)
        return;
    // The name column takes the spare width; the export column can be dragged by the user, and
    // updateRowMetrics sets its starting width, now that the model has that column.
    horizontalHeader()->setSectionResizeMode(PlistConversionTableModel::FileNameColumn, QHeaderView::Stretch);
    horizontalHeader()->setSectionResizeMode(PlistConversionTableModel::ExportFormatColumn, QHeaderView::Interactive);
    updateRowMetrics();
    // Every change to the rows counts as a reload: a name commit that arrives in the
    // middle of one would land on a row that is moving.
    const auto starts = [this] { _isReloadingData = true; };
    const auto ends = [this] { _isReloadingData = false; };
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, starts);
    connect(model, &QAbstractItemModel::modelReset, this, ends);
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, starts);
    connect(model, &QAbstractItemModel::rowsInserted, this, ends);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, starts);
    connect(model, &QAbstractItemModel::rowsRemoved, this, ends);
    // The spoken description switches between the empty-list hint and the usage text when rows
    // come and go, and once now for the new model's present count.
    for (const auto rowsChanged : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, rowsChanged, this, &PlistConversionTableView::describeForScreenReaders);
    connect(model, &QAbstractItemModel::modelReset, this, &PlistConversionTableView::describeForScreenReaders);
    describeForScreenReaders();
}

QString PlistConversionTableView::emptyListHint() { return tr("Drop property lists or CSV files here, or use Add Files…"); }

// The list counts as empty when there is no model or it has zero rows; the usage text names the
// keys that keyPressEvent handles.
void PlistConversionTableView::describeForScreenReaders() {
    // The hint painted on an empty list is read out too.
    const bool empty = !model() || model()->rowCount() == 0;
    setAccessibleDescription(empty ? emptyListHint()
                                   : tr("Each row names a file, its current format, and the format and name it is "
                                        "exported as. F2 renames, Space chooses the format, Delete removes."));
}

// Signals only on a real change, so listeners never hear the same state twice.
void PlistConversionTableView::setHasEditingSession(bool hasEditingSession) {
    if (_hasEditingSession == hasEditingSession)
        return;
    _hasEditingSession = hasEditingSession;
    emit hasEditingSessionChanged(hasEditingSession);
}

bool PlistConversionTableView::scrollingEnabled() const { return _enclosingScrollView->scrollingEnabled(); }

void PlistConversionTableView::setScrollingEnabled(bool enabled) { _enclosingScrollView->setScrollingEnabled(enabled); }

// The reload refusal comes first, so not even the data source is asked while rows are moving; with
// no data source every name change is allowed. The sending widget is not used.
bool PlistConversionTableView::shouldChangePlistConversionInfoObject(PlistConversionInfoObject *item,
                                                                     const QString &exportTitle, QWidget *) {
    if (_isReloadingData)
        return false;
    if (_dataSource)
        return _dataSource->shouldChangePlistConversionInfoObject(this, item, exportTitle);
    return true;
}

// Hands out the pending kind and resets it to the name field, so a request for the pop-up applies
// to one edit only.
PlistConversionTableView::EditorKind PlistConversionTableView::takeNextEditorKind() {
    return std::exchange(_nextEditorKind, EditorKind::FilenameOnExportTextField);
}

// The name field lives in the export cell, so the name is edited through the export column.
// AllEditTriggers gets past the NoEditTriggers setting.
bool PlistConversionTableView::editExportName(int row) {
    const QModelIndex index = model() ? model()->index(row, PlistConversionTableModel::ExportFormatColumn) : QModelIndex();
    if (!index.isValid())
        return false;
    _nextEditorKind = EditorKind::FilenameOnExportTextField;
    setCurrentIndex(index);
    const bool began = edit(index, AllEditTriggers, nullptr);
    // Selecting the whole name lets typing replace it; if no field with that object name is found,
    // nothing is selected.
    if (began) {
        if (auto *field = viewport()->findChild<QLineEdit *>(QStringLiteral("filenameOnExportTextField")))
            field->selectAll();
    }
    return began;
}

bool PlistConversionTableView::openExportFormatPopUp(int row) {
    const QModelIndex index = model() ? model()->index(row, PlistConversionTableModel::ExportFormatColumn) : QModelIndex();
    // A row whose pop-up is disabled (apply to all is on) opens nothing.
    if (!index.isValid() || !index.data(PlistConversionTableModel::ExportFormatEditableRole).toBool())
        return false;
    _nextEditorKind = EditorKind::ExportAsPopUpButton;
    setCurrentIndex(index);
    const bool began = edit(index, AllEditTriggers, nullptr);
    // Reset whether or not the edit began, so a refused edit does not leave the pop-up waiting for
    // the next one.
    _nextEditorKind = EditorKind::FilenameOnExportTextField;
    return began;
}

// wouldBegin repeats the base class's own checks, so the data source, whose refusal beeps, is
// asked only about edits Qt would really start. For example, a plain click under NoEditTriggers
// never reaches it. A refusal also clears the pending editor kind.
bool PlistConversionTableView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) {
    const bool wouldBegin = index.isValid() && (index.flags() & Qt::ItemIsEditable) && state() != EditingState &&
                            (trigger == AllEditTriggers || (editTriggers() & trigger));
    if (wouldBegin && _dataSource && !_dataSource->textShouldBeginEditing(this, index)) {
        _nextEditorKind = EditorKind::FilenameOnExportTextField;
        return false;
    }
    return QTableView::edit(index, trigger, event);
}

void PlistConversionTableView::commitData(QWidget *editor) {
    // A nested commit, such as one reached from an alert's event loop, passes straight through; it
    // neither clears the outer flag nor queues a second signal.
    if (_isCommittingEdit) {
        QTableView::commitData(editor);
        return;
    }
    _isCommittingEdit = true;
    QTableView::commitData(editor);
    _isCommittingEdit = false;
    // Qt closes the editor as soon as this returns; what waited for the commit runs
    // only once that has happened too.
    QMetaObject::invokeMethod(this, &PlistConversionTableView::editCommitDidEnd, Qt::QueuedConnection);
}

// Ends the session as soon as the name field closes, so code running before the next
// first-responder signal already sees no edit.
void PlistConversionTableView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) {
    // The closing editor can no longer be the window's first responder, even if the
    // focus announcement that says so is still to come.
    if (tagOfWidget(editor) == FilenameOnExportTextFieldTag)
        setHasEditingSession(false);
    QTableView::closeEditor(editor, hint);
}

// The pop-up's rectangle is worked out from the cell's visual rectangle and the current metrics,
// so a hit test follows font and scale changes.
bool PlistConversionTableView::isOnExportFormatPopUp(const QModelIndex &index, const QPoint &position) const {
    return index.isValid() && index.column() == PlistConversionTableModel::ExportFormatColumn &&
           CorvaneExportAsTableCellView::popUpButtonRect(visualRect(index), _exportCellMetrics).contains(position);
}

void PlistConversionTableView::keyPressEvent(QKeyEvent *event) {
    const int row = currentIndex().row();
    // Both Qt's editing state and the session flag count, so keys typed into the name field are
    // never taken as table commands.
    const bool editing = state() == EditingState || _hasEditingSession;
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (!editing && _dataSource && event->modifiers() == Qt::NoModifier) {
            // The rows are the selected ones in selection order. With no selection the current row
            // is used, so with row 3 current and nothing selected, rows is {3}.
            QList<int> rows;
            const auto selected = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList{};
            for (const QModelIndex &index : selected)
                rows.append(index.row());
            if (rows.isEmpty() && row >= 0)
                rows.append(row);
            if (!rows.isEmpty())
                _dataSource->deleteRows(this, rows);
            // The key is used up even when no rows were found, so it never reaches the base class.
            event->accept();
            return;
        }
        break;
    case Qt::Key_F2:
        if (!editing && row >= 0) {
            editExportName(row);
            event->accept();
            return;
        }
        break;
    case Qt::Key_Space:
    case Qt::Key_F4:
        // The key is used up even if the pop-up refuses to open.
        if (!editing && row >= 0 && event->modifiers() == Qt::NoModifier) {
            openExportFormatPopUp(row);
            event->accept();
            return;
        }
        break;
    case Qt::Key_Down:
        if (!editing && row >= 0 && event->modifiers() == Qt::AltModifier) {
            openExportFormatPopUp(row);
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

void PlistConversionTableView::mousePressEvent(QMouseEvent *event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // A left press on an enabled pop-up opens it without passing the press to the base class, so
    // the row is not selected by the press itself. A press on a disabled pop-up falls through to
    // normal selection.
    if (event->button() == Qt::LeftButton && isOnExportFormatPopUp(index, event->position().toPoint()) &&
        index.data(PlistConversionTableModel::ExportFormatEditableRole).toBool()) {
        if (state() == EditingState)
            setFocus(Qt::MouseFocusReason); // ends the edit in progress first
        openExportFormatPopUp(index.row());
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

// A double-click anywhere on a row except its pop-up edits the name. On the pop-up the click is
// swallowed, since the first press has already opened it.
void PlistConversionTableView::mouseDoubleClickEvent(QMouseEvent *event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        if (!isOnExportFormatPopUp(index, event->position().toPoint()))
            editExportName(index.row());
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void PlistConversionTableView::contextMenuEvent(QContextMenuEvent *event) {
    // A keyboard-invoked menu uses the current row and opens at the centre of that row's first
    // cell; a mouse-invoked one uses the row under the pointer.
    const int row = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()).row() : currentIndex().row();
    // With no row under the pointer, or no data source, no menu opens and the event is left
    // unaccepted.
    if (row < 0 || !_dataSource)
        return;
    QPoint globalPosition = event->globalPos();
    if (event->reason() != QContextMenuEvent::Mouse)
        globalPosition = viewport()->mapToGlobal(visualRect(model()->index(row, 0)).center());
    showRowActions(row, globalPosition);
    event->accept();
}

void PlistConversionTableView::showRowActions(int row, const QPoint &globalPosition) {
    // The menu lives on the stack and the actions are made with it as parent, so all of them are
    // destroyed when this returns.
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("RowActionsMenu"));
    const QList<QAction *> actions = _dataSource->rowActionsForRow(this, row, &menu);
    if (actions.isEmpty())
        return;
    menu.addActions(actions);
    _rowActionsVisible = true;
    // exec runs a nested event loop, and rowActionsVisible reports true for as long as it does.
    menu.exec(globalPosition);
    _rowActionsVisible = false;
}

bool PlistConversionTableView::validateDragEvent(QDropEvent *event) {
    // With no data source both counts are zero, so the badge shows nothing to add and the drop is
    // refused.
    const PlistConversionTableViewDataSource::DropValidation validation =
        _dataSource ? _dataSource->validateDrop(this, event->mimeData())
                    : PlistConversionTableViewDataSource::DropValidation{};
    _dropCountBadge->showCounts(validation.acceptableCount, validation.refusedCount);
    // For example, three property lists and one image give the badge 3 and 1 and the drag is
    // accepted as a copy; zero and two show the refusal and the drag is ignored.
    if (validation.acceptableCount > 0) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return true;
    }
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
    return false;
}

void PlistConversionTableView::dragEnterEvent(QDragEnterEvent *event) {
    // The enter is taken even when nothing can be dropped: a widget that refuses the
    // enter hears nothing more of the drag, not even that it left, and the refusal
    // badge would stay up. The moves, which follow at once, are what refuse the drop.
    validateDragEvent(event);
    event->accept();
}

// Every move checks the drag again and decides whether it is accepted.
void PlistConversionTableView::dragMoveEvent(QDragMoveEvent *event) { validateDragEvent(event); }

void PlistConversionTableView::dragLeaveEvent(QDragLeaveEvent *event) {
    _dropCountBadge->dismiss();
    event->accept();
}

void PlistConversionTableView::dropEvent(QDropEvent *event) {
    // The badge goes away first, whatever the outcome. acceptDrop is true only when something was
    // queued; otherwise the drag source sees the drop as refused.
    _dropCountBadge->dismiss();
    if (_dataSource && _dataSource->acceptDrop(this, event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

bool PlistConversionTableView::event(QEvent *event) {
    // The top-level window can change when the table is reparented, so the first-responder
    // connection is checked again on each show or parent change.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        followWindow();
    // A move to a screen of another scale changes what a point of text measures.
    if (event->type() == QEvent::ScreenChangeInternal)
        updateRowMetrics();
    return QTableView::event(event);
}

void PlistConversionTableView::changeEvent(QEvent *event) {
    // Metrics are measured after the base class has applied the new font or style.
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateRowMetrics();
}

void PlistConversionTableView::updateRowMetrics() {
    _exportCellMetrics = ExportCellMetrics::measure(this);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Every row gets the larger of the two cell heights; for example, a name cell of 22 and an
    // export minimum of 26 give 26 for all rows.
    const int rowHeight = std::max(CorvaneFilenameTableCellView::sizeHint(option).height(),
                                   _exportCellMetrics.minimumRowHeight());
    verticalHeader()->setDefaultSectionSize(rowHeight);
    // The column is sized only when the model already has the export column, which it does not
    // before setModel.
    if (model() && model()->columnCount() > PlistConversionTableModel::ExportFormatColumn)
        horizontalHeader()->resizeSection(PlistConversionTableModel::ExportFormatColumn,
                                          _exportCellMetrics.preferredColumnWidth());
    // Open editors take their new places.
    updateGeometries();
    viewport()->update();
}

void PlistConversionTableView::resizeEvent(QResizeEvent *event) {
    QTableView::resizeEvent(event);
    // Only a visible badge is kept covering the whole viewport; a hidden one is left as it is.
    if (_dropCountBadge->isVisible())
        _dropCountBadge->setGeometry(viewport()->rect());
}

void PlistConversionTableView::paintEvent(QPaintEvent *event) {
    QTableView::paintEvent(event);
    // The hint appears only when there is no model or the model has no rows.
    if (model() && model()->rowCount() > 0)
        return;
    // An empty list says what it is for.
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    // With an average character of 7 pixels, the text keeps 14 pixels clear on each side, and it
    // wraps within what is left.
    const int margin = 2 * fontMetrics().averageCharWidth();
    painter.drawText(viewport()->rect().adjusted(margin, 0, -margin, 0), Qt::AlignCenter | Qt::TextWordWrap,
                     emptyListHint());
}

void PlistConversionTableView::followWindow() {
    // If the top-level window is not a CorvaneMainWindow the cast gives null, and no connection is
    // made.
    auto *window = qobject_cast<CorvaneMainWindow *>(this->window());
    // The same window as before keeps its existing connection.
    if (window == _observedWindow)
        return;
    disconnect(_windowConnection);
    _observedWindow = window;
    if (window)
        _windowConnection = connect(window, &CorvaneMainWindow::didChangeFirstResponder, this,
                                    &PlistConversionTableView::_windowFirstResponderDidChange);
}

// The session is on only when the new first responder is a line edit tagged as the export-name
// field; any other widget, or none, ends it.
void PlistConversionTableView::_windowFirstResponderDidChange(QWidget *newFirstResponder) {
    setHasEditingSession(qobject_cast<QLineEdit *>(newFirstResponder) &&
                         tagOfWidget(newFirstResponder) == FilenameOnExportTextFieldTag);
}

} // namespace corvane

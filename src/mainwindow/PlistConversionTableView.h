#pragma once

#include "CorvaneExportAsTableCellView.h"

#include <QPointer>
#include <QTableView>

namespace corvane {

class CorvaneMainWindow;
class DropCountBadge;
class PlistConversionClipView;
class PlistConversionInfoObject;
class PlistConversionTableViewDataSource;
class PlistConversionTableViewEnclosingScrollView;

// The file table. It knows whether an export name is being edited (the window's
// focus is on the export-name field), refuses name commits while its rows are being
// rebuilt, offers a row's actions in a context menu, opens the right cell editor for
// a click or a key, and takes file drops, showing how many files a drag would add.
class PlistConversionTableView : public QTableView {
    Q_OBJECT
    Q_PROPERTY(bool hasEditingSession READ hasEditingSession NOTIFY hasEditingSessionChanged)
public:
    // Which of the export cell's two controls the next edit opens.
    enum class EditorKind { FilenameOnExportTextField, ExportAsPopUpButton };

    explicit PlistConversionTableView(QWidget *parent = nullptr);
    ~PlistConversionTableView() override;

    PlistConversionTableViewDataSource *dataSource() const { return _dataSource; }
    void setDataSource(PlistConversionTableViewDataSource *dataSource) { _dataSource = dataSource; }

    bool hasEditingSession() const { return _hasEditingSession; }
    void setHasEditingSession(bool hasEditingSession);
    // True while the rows are being rebuilt (a reset, or rows inserted or removed).
    bool isReloadingData() const { return _isReloadingData; }
    void setIsReloadingData(bool isReloadingData) { _isReloadingData = isReloadingData; }
    // True while a row's context menu is open.
    bool rowActionsVisible() const { return _rowActionsVisible; }
    // True while an editor's value is being written back to its row. The write can
    // show an alert, whose event loop runs meanwhile; a row removed then would take
    // with it the editor that Qt is still committing and is about to close.
    bool isCommittingEdit() const { return _isCommittingEdit; }

    bool scrollingEnabled() const;
    void setScrollingEnabled(bool enabled);
    PlistConversionTableViewEnclosingScrollView *enclosingScrollView() const { return _enclosingScrollView; }
    PlistConversionClipView *clipView() const { return _clipView; }
    DropCountBadge *dropCountBadge() const { return _dropCountBadge; }

    // The gate an export cell asks before it changes an item's export name.
    bool shouldChangePlistConversionInfoObject(PlistConversionInfoObject *item, const QString &exportTitle,
                                               QWidget *sender);

    // Opens the export-name field of a row (F2, double-click) or its format pop-up.
    bool editExportName(int row);
    bool openExportFormatPopUp(int row);
    EditorKind takeNextEditorKind();

    void setModel(QAbstractItemModel *model) override;

    // The export cell's measures in the table's present font, style and scale.
    const ExportCellMetrics &exportCellMetrics() const { return _exportCellMetrics; }

    // What an empty list shows (and tells screen readers) it is for.
    static QString emptyListHint();

signals:
    void hasEditingSessionChanged(bool hasEditingSession);
    // Arrives from the event loop after a commit and the editor's closing, which
    // follows it in the same call, have both returned.
    void editCommitDidEnd();

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void followWindow();
    void describeForScreenReaders();
    // Row height and the export column from the font and the controls' size hints.
    void updateRowMetrics();
    void _windowFirstResponderDidChange(QWidget *newFirstResponder);
    void showRowActions(int row, const QPoint &globalPosition);
    bool validateDragEvent(QDropEvent *event);
    bool isOnExportFormatPopUp(const QModelIndex &index, const QPoint &position) const;

    PlistConversionTableViewDataSource *_dataSource = nullptr;
    ExportCellMetrics _exportCellMetrics;
    PlistConversionTableViewEnclosingScrollView *_enclosingScrollView;
    PlistConversionClipView *_clipView;
    DropCountBadge *_dropCountBadge;
    QPointer<CorvaneMainWindow> _observedWindow;
    QMetaObject::Connection _windowConnection;
    EditorKind _nextEditorKind = EditorKind::FilenameOnExportTextField;
    bool _hasEditingSession = false;
    bool _isReloadingData = false;
    bool _rowActionsVisible = false;
    bool _isCommittingEdit = false;
};

} // namespace corvane

/*
 * Joins the table view to the two cell helpers. Painting goes to the filename or export-as cell
 * code, editors are made only in the export-format column, and commits go back through the cell
 * helpers to the model. Which editor appears depends on a kind that createEditor takes from the
 * table view. A pop-up editor opens its menu itself and commits and closes when the menu hides,
 * and a flag keeps a commit from running inside another.
 */
#include "PlistConversionItemDelegate.h"

#include "CorvaneExportAsTableCellView.h"
#include "CorvaneFilenameTableCellView.h"
#include "ExportAsPopUpButton.h"
#include "PlistConversionTableModel.h"
#include "PlistConversionTableView.h"

#include <QLineEdit>
#include <QTimer>

namespace corvane {

PlistConversionItemDelegate::PlistConversionItemDelegate(PlistConversionTableView *tableView)
    : QStyledItemDelegate(tableView), _tableView(tableView) {}

void PlistConversionItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const {
    QStyleOptionViewItem styled = option;
    // initStyleOption fills in the index's text, font and state before the cell helpers draw.
    initStyleOption(&styled, index);
    if (index.column() == PlistConversionTableModel::FileNameColumn)
        CorvaneFilenameTableCellView::paint(painter, styled, index);
    else
        CorvaneExportAsTableCellView::paint(painter, styled, index, _tableView->exportCellMetrics());
}

QSize PlistConversionItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const {
    // Both columns use the filename cell's size hint.
    return CorvaneFilenameTableCellView::sizeHint(option);
}

QWidget *PlistConversionItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                                   const QModelIndex &index) const {
    // Called on every request, before the column check, so the kind is taken even when no editor
    // is made.
    const PlistConversionTableView::EditorKind kind = _tableView->takeNextEditorKind();
    if (index.column() != PlistConversionTableModel::ExportFormatColumn)
        return nullptr;
    if (kind == PlistConversionTableView::EditorKind::FilenameOnExportTextField)
        return CorvaneExportAsTableCellView::makeFilenameOnExportTextField(parent);

    // The pop-up is offered only while the model reports the format as editable; otherwise no
    // editor opens.
    if (!index.data(PlistConversionTableModel::ExportFormatEditableRole).toBool())
        return nullptr;
    auto *popUpButton = new ExportAsPopUpButton(parent);
    CorvaneExportAsTableCellView::configureExportAsPopUpButton(popUpButton);
    // The pop-up is the whole edit: once its menu closes, the choice is committed
    // and the editor goes away again.
    connect(popUpButton, &ExportAsPopUpButton::popupHidden, this, [this, popUpButton] {
        // Deferred to the next event-loop pass, so the hide finishes before the commit and close.
        // The pop-up is the timer's context, so nothing runs once it is deleted.
        QTimer::singleShot(0, popUpButton, [this, popUpButton] {
            // The menu can close more than once before the editor is gone.
            if (popUpButton->property("committed").toBool())
                return;
            popUpButton->setProperty("committed", true);
            // const_cast because createEditor is const while the signals are not.
            emit const_cast<PlistConversionItemDelegate *>(this)->commitData(popUpButton);
            emit const_cast<PlistConversionItemDelegate *>(this)->closeEditor(popUpButton, NoHint);
        });
    });
    // Deferred, so the menu opens after the view has placed the new editor.
    QTimer::singleShot(0, popUpButton, &QComboBox::showPopup);
    return popUpButton;
}

void PlistConversionItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const {
    // Both editor kinds are filled from the index by the cell helper.
    CorvaneExportAsTableCellView::setObjectValue(editor, index);
}

void PlistConversionItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                               const QModelIndex &index) const {
    // A call that arrives while a commit is running, such as one caused by focus moving to an
    // alert it shows, does nothing.
    if (_isCommitting)
        return;
    _isCommitting = true;
    // The editor's type picks the action: a combo box commits the format and a line edit commits
    // the export name.
    if (auto *popUpButton = qobject_cast<QComboBox *>(editor))
        CorvaneExportAsTableCellView::exportAsPopUpButtonAction(popUpButton, model, index);
    else if (auto *textField = qobject_cast<QLineEdit *>(editor))
        CorvaneExportAsTableCellView::filenameOnExportTextFieldAction(textField, _tableView, model, index);
    _isCommitting = false;
}

void PlistConversionItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                       const QModelIndex &) const {
    // The geometry depends on the editor's type and uses the table's export-cell metrics.
    if (qobject_cast<QComboBox *>(editor))
        editor->setGeometry(CorvaneExportAsTableCellView::popUpButtonRect(option.rect, _tableView->exportCellMetrics()));
    else
        editor->setGeometry(CorvaneExportAsTableCellView::textFieldRect(option.rect, _tableView->exportCellMetrics()));
}

} // namespace corvane

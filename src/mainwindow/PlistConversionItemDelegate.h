#pragma once

#include <QStyledItemDelegate>

namespace corvane {

class PlistConversionTableView;

// Paints the two cells of a row and makes their editors on demand: the export-format
// pop-up or the export-name field, whichever the table asked for.
class PlistConversionItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit PlistConversionItemDelegate(PlistConversionTableView *tableView);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    PlistConversionTableView *_tableView;
    // A commit can show a modal alert; the focus moving to that alert would ask for
    // the same commit again.
    mutable bool _isCommitting = false;
};

} // namespace corvane

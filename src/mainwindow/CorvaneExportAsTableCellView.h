#pragma once

#include <QCoreApplication>
#include <QRect>

class QAbstractItemModel;
class QComboBox;
class QLineEdit;
class QModelIndex;
class QPainter;
class QStyleOptionViewItem;
class QWidget;

namespace corvane {

class PlistConversionTableView;

// The export cell's measures, taken from real controls in the table's font and
// style: the pop-up as wide as its longest format name needs ("Binary" is never
// cut), both controls as tall as their size hints. Measured again whenever the
// font, the style or the screen's scale changes.
struct ExportCellMetrics {
    int spacing = 0;
    int popUpWidth = 0;
    int controlHeight = 0;
    // The name field's own size hint: the least it is given when the column is laid out.
    int nameFieldWidth = 0;

    static ExportCellMetrics measure(const QWidget *table);
    // The column that holds the pop-up and a name field of its preferred width.
    int preferredColumnWidth() const { return 3 * spacing + popUpWidth + nameFieldWidth; }
    // The row that holds both controls with room above and below.
    int minimumRowHeight() const { return controlHeight + spacing; }
};

// The export column's cell: the export-format pop-up and the export-name field. It is
// painted while idle; the two controls are real widgets only while one is being used,
// made on demand by the table's delegate.
class CorvaneExportAsTableCellView {
    Q_DECLARE_TR_FUNCTIONS(CorvaneExportAsTableCellView)

public:
    // The layout of the cell: the pop-up on the left, the name field filling the rest.
    static QRect popUpButtonRect(const QRect &cell, const ExportCellMetrics &metrics);
    static QRect textFieldRect(const QRect &cell, const ExportCellMetrics &metrics);

    static void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                      const ExportCellMetrics &metrics);

    // The editors. The name field carries the tag that marks the export-name editor.
    static void configureExportAsPopUpButton(QComboBox *popUpButton);
    static QLineEdit *makeFilenameOnExportTextField(QWidget *parent);

    // Fills an editor from the row's item.
    static void setObjectValue(QWidget *editor, const QModelIndex &index);
    // The pop-up's choice becomes the item's export format.
    static void exportAsPopUpButtonAction(QComboBox *popUpButton, QAbstractItemModel *model, const QModelIndex &index);
    // The person ended editing the name: empty (or blank) text reverts silently,
    // otherwise the table decides whether the name is taken as typed.
    static void filenameOnExportTextFieldAction(QLineEdit *textField, PlistConversionTableView *tableView,
                                                QAbstractItemModel *model, const QModelIndex &index);
};

// Tag 95 marks the export-name field as the editor whose focus is an editing session.
inline constexpr int FilenameOnExportTextFieldTag = 95;
int tagOfWidget(const QWidget *widget);

} // namespace corvane

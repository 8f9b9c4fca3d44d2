/*
 * Lays out, paints and drives the export column's cell. ExportCellMetrics, measured from real
 * controls, feeds popUpButtonRect and textFieldRect, which paint uses to draw the pop-up and the
 * name field as style primitives from the row's model data. The live editors are set up by
 * configureExportAsPopUpButton and makeFilenameOnExportTextField and filled by setObjectValue.
 * They write back through the two action methods. The name field's action asks the table view
 * whether a typed name is allowed before storing it, and guards both the row and the item across
 * that check, which can show a modal alert.
 */
#include "CorvaneExportAsTableCellView.h"

#include "ExportFormatPopUp.h"
#include "LabelledComboBoxAccessible.h"
#include "PlistConversionTableModel.h"
#include "PlistConversionTableView.h"

#include "engine/PlistConversionInfoObject.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionViewItem>

namespace corvane {

// A null widget, or one without the property, gives 0, because an invalid QVariant converts to 0.
int tagOfWidget(const QWidget *widget) { return widget ? widget->property("tag").toInt() : 0; }

namespace {
// The control's height is clamped to the cell, so a short row shrinks the control rather than
// letting it spill out; e.g. cell top 10, cell height 30, control height 24 gives top 10 + 3 = 13.
QRect centredVertically(const QRect &cell, int left, int width, const ExportCellMetrics &metrics) {
    const int height = std::min(metrics.controlHeight, cell.height());
    return {left, cell.top() + (cell.height() - height) / 2, width, height};
}
} // namespace

ExportCellMetrics ExportCellMetrics::measure(const QWidget *table) {
    // Unshown controls like the cell's editors (which take the table's font) say what they need.
    QComboBox popUp;
    QLineEdit field;
    for (QWidget *control : {static_cast<QWidget *>(&popUp), static_cast<QWidget *>(&field)}) {
        control->setFont(table->font());
        // The controls use the application style unless the table has its own, which is then
        // passed on.
        if (table->style() != QApplication::style())
            control->setStyle(table->style());
    }
    // Filled with every format, the pop-up's size hint becomes as wide as its longest item.
    ExportFormatPopUp::addExportFormatItems(&popUp);
    ExportCellMetrics metrics;
    metrics.spacing = table->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, table);
    // A negative value means the style gives no horizontal spacing; the font's average character
    // width is used instead.
    if (metrics.spacing < 0)
        metrics.spacing = table->fontMetrics().averageCharWidth();
    metrics.popUpWidth = popUp.sizeHint().width();
    // The taller of the two hints, so both controls share one height.
    metrics.controlHeight = std::max(popUp.sizeHint().height(), field.sizeHint().height());
    metrics.nameFieldWidth = field.sizeHint().width();
    return metrics;
}

QRect CorvaneExportAsTableCellView::popUpButtonRect(const QRect &cell, const ExportCellMetrics &metrics) {
    return centredVertically(cell, cell.left() + metrics.spacing, metrics.popUpWidth, metrics);
}

QRect CorvaneExportAsTableCellView::textFieldRect(const QRect &cell, const ExportCellMetrics &metrics) {
    // The field starts after spacing, pop-up and spacing, and ends one spacing before the cell's
    // right edge; e.g. cell left 0, width 300, spacing 6, pop-up 100 gives left 112, right 294 and
    // width 182. The width never drops below one spacing.
    const int left = cell.left() + metrics.spacing + metrics.popUpWidth + metrics.spacing;
    const int right = cell.x() + cell.width() - metrics.spacing;
    return centredVertically(cell, left, std::max(metrics.spacing, right - left), metrics);
}

void CorvaneExportAsTableCellView::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                         const QModelIndex &index, const ExportCellMetrics &metrics) {
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    QStyleOptionViewItem background = option;
    // Clearing the text draws only the item background (selection, hover), without the display
    // role's name over it.
    background.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    // The pop-up is drawn enabled only when the model allows per-row format edits and the cell
    // itself is enabled.
    const bool popUpEnabled = index.data(PlistConversionTableModel::ExportFormatEditableRole).toBool();
    const auto format = static_cast<PlistFormatType>(index.data(PlistConversionTableModel::ExportFormatRole).toLongLong());

    QStyleOptionComboBox popUp;
    popUp.initFrom(widget);
    popUp.rect = popUpButtonRect(option.rect, metrics);
    popUp.currentText = userDisplayStringForPlistFormat(format);
    popUp.state = QStyle::State_Active;
    if (popUpEnabled && (option.state & QStyle::State_Enabled))
        popUp.state |= QStyle::State_Enabled;
    popUp.editable = false;
    style->drawComplexControl(QStyle::CC_ComboBox, &popUp, painter, widget);
    style->drawControl(QStyle::CE_ComboBoxLabel, &popUp, painter, widget);

    QStyleOptionFrame field;
    field.initFrom(widget);
    field.rect = textFieldRect(option.rect, metrics);
    field.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &field, widget);
    // The frame is sunken and copies only the cell's enabled bit.
    field.state = QStyle::State_Sunken | (option.state & QStyle::State_Enabled);
    style->drawPrimitive(QStyle::PE_PanelLineEdit, &field, painter, widget);
    painter->save();
    painter->setPen(option.palette.color(QPalette::Text));
    // Where a QLineEdit puts its text: inside the frame, past the style's margin.
    const int inset = field.lineWidth + QFontMetrics(option.font).averageCharWidth() / 2;
    const QRect textRect = field.rect.adjusted(inset, 0, -inset, 0);
    const QString name = index.data(Qt::DisplayRole).toString();
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(option.font).elidedText(name, Qt::ElideRight, textRect.width()));
    painter->restore();
}

void CorvaneExportAsTableCellView::configureExportAsPopUpButton(QComboBox *popUpButton) {
    popUpButton->setObjectName(QStringLiteral("exportAsPopUpButton"));
    popUpButton->setAccessibleName(tr("Export format"));
    LabelledComboBoxAccessible::install(popUpButton);
    ExportFormatPopUp::addExportFormatItems(popUpButton);
}

QLineEdit *CorvaneExportAsTableCellView::makeFilenameOnExportTextField(QWidget *parent) {
    auto *textField = new QLineEdit(parent);
    textField->setObjectName(QStringLiteral("filenameOnExportTextField"));
    textField->setProperty("tag", FilenameOnExportTextFieldTag);
    textField->setAccessibleName(tr("Export name"));
    return textField;
}

// The combo box selects the row's format. The line edit gets the name as both text and
// placeholder, so a cleared field still shows the stored name; an invalid index gives an empty
// name.
void CorvaneExportAsTableCellView::setObjectValue(QWidget *editor, const QModelIndex &index) {
    if (auto *popUpButton = qobject_cast<QComboBox *>(editor)) {
        ExportFormatPopUp::selectItemWithTag(
            popUpButton, static_cast<PlistFormatType>(index.data(PlistConversionTableModel::ExportFormatRole).toLongLong()));
    } else if (auto *textField = qobject_cast<QLineEdit *>(editor)) {
        const QString name = index.isValid() ? index.data(Qt::EditRole).toString() : QString();
        textField->setPlaceholderText(name);
        textField->setText(name);
    }
}

void CorvaneExportAsTableCellView::exportAsPopUpButtonAction(QComboBox *popUpButton, QAbstractItemModel *model,
                                                             const QModelIndex &index) {
    // The selected tag is stored as a qint64, the type paint and setObjectValue read back with
    // toLongLong.
    model->setData(index, QVariant::fromValue<qint64>(ExportFormatPopUp::selectedTag(popUpButton)),
                   PlistConversionTableModel::ExportFormatRole);
}

void CorvaneExportAsTableCellView::filenameOnExportTextFieldAction(QLineEdit *textField,
                                                                   PlistConversionTableView *tableView,
                                                                   QAbstractItemModel *model, const QModelIndex &index) {
    const QString typed = textField->text();
    // The gate may show a modal alert, during which the row's file can move away and
    // its row go: only a live row and a live item are written back.
    const QPersistentModelIndex row(index);
    // A QPointer, so the check after the gate notices if the item was deleted while the alert ran.
    const QPointer<PlistConversionInfoObject> item =
        index.data(PlistConversionTableModel::ItemRole).value<PlistConversionInfoObject *>();
    if (!item)
        return;
    // Blank text puts the stored name back without asking the table or writing anything.
    if (typed.trimmed().isEmpty()) {
        setObjectValue(textField, index);
        return;
    }
    // With no table view, any name that is not blank is accepted.
    const bool accepted = !tableView || tableView->shouldChangePlistConversionInfoObject(item, typed, textField);
    if (!item || !row.isValid())
        return;
    // The write goes through the persistent index, which still points at the same row if others
    // moved meanwhile; a refused name is reverted into the field.
    if (accepted)
        model->setData(row, typed, Qt::EditRole);
    else
        setObjectValue(textField, row);
}

} // namespace corvane

#include "CorvaneFilenameTableCellView.h"

#include "PlistConversionTableModel.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace corvane {

QString CorvaneFilenameTableCellView::formatOfSourcePlistFileLabelText(const QModelIndex &index) {
    return index.data(PlistConversionTableModel::InputFormatDisplayRole).toString();
}

void CorvaneFilenameTableCellView::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) {
    QStyleOptionViewItem background = option;
    background.text.clear();
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    const QRect content = option.rect.adjusted(6, 3, -6, -3);
    const QFontMetrics metrics(option.font);
    const int lineHeight = metrics.height();

    painter->save();
    painter->setFont(option.font);
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    const QString path = metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, content.width());
    painter->drawText(QRect(content.left(), content.top(), content.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      path);

    QFont small = option.font;
    small.setPointSizeF(option.font.pointSizeF() > 0 ? option.font.pointSizeF() * 0.88 : 9);
    painter->setFont(small);
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
    painter->drawText(QRect(content.left(), content.top() + lineHeight + 2, content.width(), lineHeight),
                      Qt::AlignLeft | Qt::AlignVCenter, formatOfSourcePlistFileLabelText(index));
    painter->restore();
}

QSize CorvaneFilenameTableCellView::sizeHint(const QStyleOptionViewItem &option) {
    const QFontMetrics metrics(option.font);
    return {300, 2 * metrics.height() + 10};
}

} // namespace corvane

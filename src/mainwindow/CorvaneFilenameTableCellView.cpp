/*
 * Paints the source column's cell as two lines over the standard item background: first the path,
 * elided in the middle, then the input format text in a smaller font and the placeholder colour.
 * Margins, line heights and the cell's size all derive from the option's font metrics, so paint
 * and sizeHint agree on the layout.
 */
#include "CorvaneFilenameTableCellView.h"

#include "PlistConversionTableModel.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace corvane {

namespace {
// Room around and between the lines, in proportion to the text.
QMargins contentMargins(const QFontMetrics &metrics) {
    // A sixth of the line height, and at least 1 pixel; e.g. an 18-pixel line gives a margin of 3.
    const int vertical = std::max(1, metrics.height() / 6);
    return {metrics.averageCharWidth(), vertical, metrics.averageCharWidth(), vertical};
}

// 88% of the font's size, set in points when the font has a point size, otherwise in pixels (at
// least 1); a font with neither comes back unchanged.
QFont secondLineFont(const QFont &font) {
    QFont small = font;
    if (font.pointSizeF() > 0)
        small.setPointSizeF(font.pointSizeF() * 0.88);
    else if (font.pixelSize() > 0)
        small.setPixelSize(std::max(1, qRound(font.pixelSize() * 0.88)));
    return small;
}
} // namespace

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
    // A disabled cell takes its colours from the palette's disabled group.
    const QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    const QFontMetrics metrics(option.font);
    const QMargins margins = contentMargins(metrics);
    const QRect content = option.rect.marginsRemoved(margins);
    const int lineHeight = metrics.height();

    painter->save();
    painter->setFont(option.font);
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    // Middle elision keeps both the start of the path and its file name visible.
    const QString path = metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, content.width());
    painter->drawText(QRect(content.left(), content.top(), content.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      path);

    painter->setFont(secondLineFont(option.font));
    // Selected rows draw both lines in the highlighted text colour; otherwise the second line is
    // dimmed to the placeholder colour.
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
    // The second line sits one line height plus the top margin below the content's top.
    painter->drawText(QRect(content.left(), content.top() + lineHeight + margins.top(), content.width(), lineHeight),
                      Qt::AlignLeft | Qt::AlignVCenter, formatOfSourcePlistFileLabelText(index));
    painter->restore();
}

QSize CorvaneFilenameTableCellView::sizeHint(const QStyleOptionViewItem &option) {
    const QFontMetrics metrics(option.font);
    const QMargins margins = contentMargins(metrics);
    // Two lines of text (the second smaller), with the margin between them too.
    return {40 * metrics.averageCharWidth(), 2 * metrics.height() + margins.top() + margins.top() + margins.bottom()};
}

} // namespace corvane

/*
 * Supplies Corvane's window icon. icon() prefers the theme entry named themeIconName, but only
 * when it really renders at 32 pixels; otherwise it falls back to builtInIcon(). builtInIcon()
 * paints one picture into pixmaps of seven sizes. The picture is described once in 128-unit
 * coordinates and scaled for each pixmap, so every size shares the same shapes.
 */
#include "ApplicationIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace corvane::ApplicationIcon {

namespace {

// The picture of resources/icons/com.corvane.Corvane.svg, on a 128 by 128 canvas:
// a tile, two sheets, angle brackets and a curved arrow.
void paintIcon(QPainter &painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient runs straight down the tile, from its top edge at 6 to its bottom at 122, so
    // the colour changes only from top to bottom.
    QLinearGradient tile(0, 6, 0, 122);
    tile.setColorAt(0, QColor(0x2f, 0x8f, 0x9d));
    tile.setColorAt(1, QColor(0x1d, 0x55, 0x63));
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    painter.drawRoundedRect(QRectF(6, 6, 116, 116), 24, 24);

    // Builds a page outline whose top-right corner is cut diagonally by `fold` units. For example,
    // sheet(26,26,60,80,18) runs from (26,26) to (68,26), down to (86,44), then to (86,106).
    const auto sheet = [](qreal left, qreal top, qreal width, qreal height, qreal fold) {
        QPainterPath path;
        path.moveTo(left, top);
        path.lineTo(left + width - fold, top);
        path.lineTo(left + width, top + fold);
        path.lineTo(left + width, top + height);
        path.lineTo(left, top + height);
        path.closeSubpath();
        return path;
    };
    // The back sheet is painted first so that the white front sheet, painted next, covers its
    // overlap.
    painter.setBrush(QColor(0xd7, 0xee, 0xf0));
    painter.drawPath(sheet(50, 28, 56, 78, 16));
    painter.setBrush(Qt::white);
    painter.drawPath(sheet(26, 26, 60, 80, 18));
    // The triangle (68,26)-(68,44)-(86,44) fills exactly the corner the front sheet cuts off,
    // showing its fold.
    QPainterPath corner;
    corner.moveTo(68, 26);
    corner.lineTo(68, 44);
    corner.lineTo(86, 44);
    corner.closeSubpath();
    painter.setBrush(QColor(0xbf, 0xe0, 0xe4));
    painter.drawPath(corner);

    QPen brackets(QColor(0x1d, 0x55, 0x63), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(brackets);
    // With no brush, the open polylines are only stroked and never filled.
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(QPolygonF({{46, 60}, {34, 72}, {46, 84}}));
    painter.drawPolyline(QPolygonF({{66, 60}, {78, 72}, {66, 84}}));

    const QColor orange(0xf2, 0xa5, 0x41);
    painter.setPen(QPen(orange, 7, Qt::SolidLine, Qt::RoundCap));
    QPainterPath arrow;
    arrow.moveTo(84, 106);
    arrow.quadTo(106, 106, 108, 86);
    painter.drawPath(arrow);
    painter.setPen(QPen(orange, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(orange);
    // The head's tip at (108,74) sits above the curve's end at (108,86).
    painter.drawPolygon(QPolygonF({{100, 84}, {108, 74}, {116, 84}}));
}

} // namespace

QIcon builtInIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        // Maps the 128 design units onto the pixmap; at size 16 the factor is 0.125, so the tile's
        // 116-unit side becomes 14.5 pixels.
        painter.scale(size / 128.0, size / 128.0);
        paintIcon(painter);
        // Painting is finished before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon icon() {
    // A theme entry that cannot be drawn (an SVG without Qt's SVG support) gives
    // empty pixmaps; the drawn icon is better than none.
    const QIcon installed = QIcon::fromTheme(themeIconName);
    if (!installed.isNull() && !installed.pixmap(32).isNull())
        return installed;
    return builtInIcon();
}

} // namespace corvane::ApplicationIcon

/*
 * Draws the drop overlay as a child widget that lets mouse events through and covers its parent.
 * showCounts stores the two counts, stretches the widget over the parent's rect, raises it and
 * shows it. paintEvent then draws the outline and the count badge from those counts. dismiss
 * zeroes both counts and hides the widget, so later reads of the counts report none.
 */
#include "DropCountBadge.h"

#include <QPainter>
#include <QPainterPath>

namespace corvane {

DropCountBadge::DropCountBadge(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DropCountBadge"));
    // Mouse events go to the widgets underneath, as if the overlay were not there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // No background is filled, so only what paintEvent draws covers the table.
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

void DropCountBadge::showCounts(int acceptableCount, int refusedCount) {
    _acceptableCount = acceptableCount;
    _refusedCount = refusedCount;
    // The overlay takes the parent's whole area on every call, so a parent resized since the last
    // drag is still fully outlined.
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    // Raised above its siblings so the overlay is drawn on top of them.
    raise();
    show();
    update();
}

void DropCountBadge::dismiss() {
    _acceptableCount = 0;
    _refusedCount = 0;
    hide();
}

QString DropCountBadge::text() const {
    // With nothing acceptable the badge says only this sentence; the refused count is not shown.
    if (_acceptableCount == 0)
        return tr("Only property lists and CSV files can be added");
    // %n is replaced by the count, which also lets a translation pick the plural form.
    QString text = tr("Add %n file(s)", nullptr, _acceptableCount);
    if (_refusedCount > 0)
        text += QStringLiteral(" · ") + tr("%n not a property list or CSV file", nullptr, _refusedCount);
    return text;
}

void DropCountBadge::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // When refusing, the outline and circle are a fixed red; otherwise they use the palette's
    // highlight colour.
    const QColor accent = isRefusing() ? QColor(0xc0, 0x39, 0x2b) : palette().color(QPalette::Highlight);

    // The whole table is the drop target.
    QPen outline(accent, 3);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    // The rect is inset by half the 3-pixel pen width, so the stroke stays wholly inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);

    // The badge: the count in a circle, then the words.
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    const QString label = text();
    const QFontMetrics metrics(font);
    const QString count = isRefusing() ? QStringLiteral("×") : QString::number(_acceptableCount);
    const int circle = metrics.height() + 10;
    const int width = circle + 10 + metrics.horizontalAdvance(label) + 16;
    // With a 16-pixel font height the circle is 26 across and the pill is 34 high. The pill's
    // width is the circle, a 10 gap, the text and 16 of padding, and it is centred horizontally.
    // Its top sits circle + 24 above the bottom, so the pill ends 16 above the bottom edge.
    const QRect badge(QPoint((this->width() - width) / 2, this->height() - circle - 24), QSize(width, circle + 8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 170));
    // A radius of half the height rounds the ends into a pill.
    painter.drawRoundedRect(badge, badge.height() / 2.0, badge.height() / 2.0);
    // The circle is inset 4 from the left and the top; since the pill is 8 taller, the circle is
    // centred vertically.
    const QRect circleRect(badge.left() + 4, badge.top() + 4, circle, circle);
    painter.setBrush(accent);
    painter.drawEllipse(circleRect);
    painter.setPen(Qt::white);
    painter.drawText(circleRect, Qt::AlignCenter, count);
    // The label starts circle + 14 from the pill's left edge, which is 10 past the circle's right
    // edge.
    painter.drawText(badge.adjusted(circle + 14, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, label);
}

} // namespace corvane

/*
 * Holds the scroll position still while the enclosing scroll view has scrolling off. attach
 * records the current offset and listens to both scroll bars. Every move is checked against
 * constrainScrollOffset, which either accepts the new offset or returns the saved one, and a
 * rejected move is written back to the bars.
 */
#include "PlistConversionClipView.h"

#include "PlistConversionTableViewEnclosingScrollView.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace corvane {

PlistConversionClipView::PlistConversionClipView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PlistConversionClipView"));
}

void PlistConversionClipView::attach(QAbstractScrollArea *scrollArea,
                                     PlistConversionTableViewEnclosingScrollView *enclosingScrollView) {
    _scrollArea = scrollArea;
    _ourEnclosingScrollView = enclosingScrollView;
    // The offset at attach time is the one held while scrolling is off.
    _allowedOffset = QPoint(scrollArea->horizontalScrollBar()->value(), scrollArea->verticalScrollBar()->value());
    connect(scrollArea->horizontalScrollBar(), &QScrollBar::valueChanged, this, &PlistConversionClipView::scrollBarMoved);
    connect(scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, &PlistConversionClipView::scrollBarMoved);
}

QPoint PlistConversionClipView::constrainScrollOffset(const QPoint &proposed) const {
    // If the scroll view is absent or destroyed, the QPointer is null, which counts as scrolling
    // off.
    if (_ourEnclosingScrollView && _ourEnclosingScrollView->scrollingEnabled())
        return proposed;
    return _allowedOffset;
}

void PlistConversionClipView::scrollBarMoved() {
    if (!_scrollArea || _restoring)
        return;
    const QPoint proposed(_scrollArea->horizontalScrollBar()->value(), _scrollArea->verticalScrollBar()->value());
    const QPoint allowed = constrainScrollOffset(proposed);
    if (allowed == proposed) {
        // An accepted offset becomes the new position to hold.
        _allowedOffset = proposed;
        return;
    }
    // Setting the bars emits valueChanged again, and the flag makes those calls return at once.
    // For example, with a saved offset of (0, 120), a key that moves the vertical bar to 160 is
    // set back to 120.
    _restoring = true;
    _scrollArea->horizontalScrollBar()->setValue(allowed.x());
    _scrollArea->verticalScrollBar()->setValue(allowed.y());
    _restoring = false;
}

} // namespace corvane

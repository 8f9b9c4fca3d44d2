/*
 * Switches wheel scrolling on and off for a scroll area. The constructor makes this object a child
 * of the area and filters the area's viewport; while scrolling is off, wheel events there are
 * swallowed.
 */
#include "PlistConversionTableViewEnclosingScrollView.h"

#include <QAbstractScrollArea>
#include <QEvent>

namespace corvane {

PlistConversionTableViewEnclosingScrollView::PlistConversionTableViewEnclosingScrollView(QAbstractScrollArea *scrollArea)
    : QObject(scrollArea) {
    scrollArea->viewport()->installEventFilter(this);
}

// Signals only on a real change.
void PlistConversionTableViewEnclosingScrollView::setScrollingEnabled(bool enabled) {
    if (_scrollingEnabled == enabled)
        return;
    _scrollingEnabled = enabled;
    emit scrollingEnabledChanged(enabled);
}

bool PlistConversionTableViewEnclosingScrollView::eventFilter(QObject *watched, QEvent *event) {
    // Returning true uses up the wheel event before the scroll area sees it; every other event
    // passes on.
    if (event->type() == QEvent::Wheel && !_scrollingEnabled)
        return true;
    return QObject::eventFilter(watched, event);
}

} // namespace corvane

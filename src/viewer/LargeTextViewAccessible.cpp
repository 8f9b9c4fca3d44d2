/*
 * Exposes LargeTextView to screen readers through Qt's accessibility framework as an editable-text
 * widget whose text interface maps flat UTF-16 offsets to the view's row and column positions and
 * back. A factory, installed once, builds this interface for the view's widgets. Reads go through
 * text(), which turns two offsets into byte offsets, slices the view's UTF-8 text between them and
 * decodes only that slice, capped at longestText units. Boundary queries find a range with
 * _rangeAt; the before and after queries step one unit outside that range and query again.
 */
#include "LargeTextViewAccessible.h"

#include "LargeTextView.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <climits>

namespace corvane {

namespace {

// Qt's accessibility API counts offsets in int while the view counts in qint64, so a text longer
// than INT_MAX units reports INT_MAX and a negative value reports 0.
int clampedOffset(qint64 offset) { return int(std::clamp<qint64>(offset, 0, INT_MAX)); }

// Only an object whose class name is the view's namespaced name, and which is a widget, gets this
// interface; for anything else nullptr is returned and other factories are left to handle it.
QAccessibleInterface *makeInterface(const QString &className, QObject *object) {
    if (className == QLatin1String("corvane::LargeTextView") && object && object->isWidgetType())
        return new LargeTextViewAccessible(static_cast<LargeTextView *>(object));
    return nullptr;
}

} // namespace

LargeTextViewAccessible::LargeTextViewAccessible(LargeTextView *view)
    : QAccessibleWidget(view, QAccessible::EditableText) {}

void LargeTextViewAccessible::installFactory() {
    // A static local's initializer runs once, so repeated calls never install the factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

LargeTextView *LargeTextViewAccessible::view() const { return static_cast<LargeTextView *>(widget()); }

// Hands out the text interface so readers can query offsets; every other interface type falls back
// to the widget's.
void *LargeTextViewAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State LargeTextViewAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    state.focusable = true;
    return state;
}

QString LargeTextViewAccessible::text(QAccessible::Text kind) const {
    // The value is the caret's line, what a reader announces on focus; the
    // whole text is read through the text interface.
    if (kind == QAccessible::Value)
        return view()->rowText(view()->caret().row);
    return QAccessibleWidget::text(kind);
}

// Only selection index 0 exists. The min and max order the ends because the caret may sit before
// the anchor; with no selection both offsets stay 0.
void LargeTextViewAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !view()->hasSelection())
        return;
    *startOffset = clampedOffset(view()->utf16Offset(std::min(view()->caret(), view()->anchor())));
    *endOffset = clampedOffset(view()->utf16Offset(std::max(view()->caret(), view()->anchor())));
}

int LargeTextViewAccessible::selectionCount() const { return view()->hasSelection() ? 1 : 0; }

void LargeTextViewAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void LargeTextViewAccessible::removeSelection(int selectionIndex) {
    // Calling setCaret without keepAnchor moves the anchor onto the caret, so this clears the
    // selection while leaving the caret where it is.
    if (selectionIndex == 0)
        view()->setCaret(view()->caret());
}

void LargeTextViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0)
        return;
    view()->select(view()->positionAtUtf16Offset(startOffset), view()->positionAtUtf16Offset(endOffset));
}

int LargeTextViewAccessible::cursorPosition() const { return clampedOffset(view()->utf16Offset(view()->caret())); }

void LargeTextViewAccessible::setCursorPosition(int position) {
    view()->setCaret(view()->positionAtUtf16Offset(position));
}

QString LargeTextViewAccessible::text(int startOffset, int endOffset) const {
    if (endOffset <= startOffset)
        return {};
    // A reader that asks for everything gets the first part from where it
    // asked, not a file decoded whole on the event loop; a surrogate pair is
    // not cut in two.
    if (qint64(endOffset) - startOffset > longestText) {
        // The cut keeps longestText units from the start. If the last unit kept is a high
        // surrogate, it is dropped too, so the returned text never ends in half a pair.
        endOffset = startOffset + longestText;
        const LargeTextView::Position last = view()->positionAtUtf16Offset(endOffset - 1);
        const QString row = view()->rowText(last.row);
        if (last.column < row.size() && row.at(last.column).isHighSurrogate())
            --endOffset;
    }
    const qint64 start = view()->byteOffset(view()->positionAtUtf16Offset(startOffset));
    const qint64 end = view()->byteOffset(view()->positionAtUtf16Offset(endOffset));
    // An end past the last row's text still takes the line break before it.
    const qint64 stop = endOffset >= characterCount() ? view()->utf8Text().size() : end;
    return QString::fromUtf8(QByteArrayView(view()->utf8Text()).sliced(start, std::max<qint64>(stop - start, 0)));
}

// Line, sentence and paragraph are all answered with the whole row. rowEnd is the next row's
// start, so the range takes the row's line break; the last row ends at the text's size.
void LargeTextViewAccessible::_rangeAt(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                       int *endOffset) const {
    const LineIndex &lines = view()->lines();
    const qsizetype row = lines.rowAtUtf16(offset);
    const qint64 rowStart = lines.rowUtf16Start(row);
    const qint64 rowEnd = row + 1 < lines.rowCount() ? lines.rowUtf16Start(row + 1) : lines.utf16Size();
    switch (boundaryType) {
    case QAccessible::NoBoundary:
        *startOffset = 0;
        *endOffset = characterCount();
        return;
    case QAccessible::LineBoundary:
    case QAccessible::SentenceBoundary:
    case QAccessible::ParagraphBoundary:
        *startOffset = clampedOffset(rowStart);
        *endOffset = clampedOffset(rowEnd);
        return;
    case QAccessible::CharBoundary:
    case QAccessible::WordBoundary: {
        // The row is decoded through text(), so a row longer than longestText is cut, and local is
        // clamped to what was decoded.
        const QString rowText = text(clampedOffset(rowStart), clampedOffset(rowEnd));
        QTextBoundaryFinder finder(boundaryType == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                                             : QTextBoundaryFinder::Grapheme,
                                   rowText);
        const int local = int(std::clamp<qint64>(offset - rowStart, 0, rowText.size()));
        finder.setPosition(local);
        // Worked case for the row "ab cd" at offset 4: the word boundaries are 0, 2, 3 and 5, so
        // next gives 5 and previous gives 3, and the range is [3,5), "cd". A -1 from the finder
        // means there is no boundary that way, and the row's edge is used instead.
        int end = int(finder.toNextBoundary());
        finder.setPosition(local);
        int start = finder.isAtBoundary() ? local : int(finder.toPreviousBoundary());
        if (end < 0)
            end = int(rowText.size());
        if (start < 0)
            start = 0;
        *startOffset = clampedOffset(rowStart + start);
        *endOffset = clampedOffset(rowStart + end);
        return;
    }
    }
}

QString LargeTextViewAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                              int *startOffset, int *endOffset) const {
    // The offset equal to characterCount, the end of the text, is accepted; only offsets outside
    // [0, count] give -1.
    if (offset < 0 || offset > characterCount()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    _rangeAt(offset, boundaryType, startOffset, endOffset);
    return text(*startOffset, *endOffset);
}

QString LargeTextViewAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                                  int *startOffset, int *endOffset) const {
    int start = 0;
    int end = 0;
    if (offset <= 0 || offset > characterCount()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    // Finds the unit's own range, then returns the range holding the unit just before its start. A
    // range that begins at 0 has nothing before it.
    _rangeAt(offset, boundaryType, &start, &end);
    if (start <= 0) {
        *startOffset = *endOffset = -1;
        return {};
    }
    return textAtOffset(start - 1, boundaryType, startOffset, endOffset);
}

QString LargeTextViewAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                                 int *startOffset, int *endOffset) const {
    int start = 0;
    int end = 0;
    if (offset < 0 || offset >= characterCount()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    // Returns the range that begins where this one ends, or -1 when this one already reaches the
    // end of the text.
    _rangeAt(offset, boundaryType, &start, &end);
    if (end >= characterCount()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    return textAtOffset(end, boundaryType, startOffset, endOffset);
}

int LargeTextViewAccessible::characterCount() const { return clampedOffset(view()->lines().utf16Size()); }

QRect LargeTextViewAccessible::characterRect(int offset) const {
    // The view gives viewport coordinates; the rect is moved to screen coordinates, which is what
    // accessibility clients use.
    const QRect local = view()->characterRect(view()->positionAtUtf16Offset(offset));
    return QRect(view()->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int LargeTextViewAccessible::offsetAtPoint(const QPoint &point) const {
    const QPoint local = view()->viewport()->mapFromGlobal(point);
    // A point outside the viewport has no offset, so -1 is returned.
    if (!view()->viewport()->rect().contains(local))
        return -1;
    return clampedOffset(view()->utf16Offset(view()->positionAt(local)));
}

void LargeTextViewAccessible::scrollToSubstring(int startIndex, int endIndex) {
    // Scrolling happens through select, which scrolls the range's end into view, so the range also
    // becomes the selection.
    view()->select(view()->positionAtUtf16Offset(startIndex), view()->positionAtUtf16Offset(endIndex));
}

// No text attributes are reported, so the range is empty at the offset itself.
QString LargeTextViewAccessible::attributes(int offset, int *startOffset, int *endOffset) const {
    *startOffset = *endOffset = offset;
    return {};
}

} // namespace corvane

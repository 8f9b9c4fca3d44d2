/*
 * Shows a UTF-8 text of any size through a LineIndex that cuts it into rows, laying out and
 * painting only the rows in view. The vertical bar's value is the first visible row; with wrapping
 * on, _topLine says which of that row's screen lines sits at the top, and _setTop,
 * _steppedScreenLine and _lastTop keep that pair in range. Positions are a row plus a UTF-16
 * column, converted to byte or UTF-16 offsets through the index. The caret and anchor change only
 * through _moveCaretAndAnchor, which scrolls to the caret and sends the accessibility events and
 * signals. Large copies are decoded in the background by a LatestTask.
 */
#include "LargeTextView.h"

#include "LargeTextViewAccessible.h"
#include "LatestTask.h"
#include "LineNumberGutter.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace corvane {

namespace {

// A row wider than this many pixels is not expected: rows are cut at a few
// thousand bytes (LineIndex).
constexpr qreal unlimitedLineWidth = 1.0e7;
// Selections up to this size are copied at once, larger ones in the background.
constexpr qint64 largestCopyInPlace = qint64(1) << 20;

} // namespace

LargeTextView::LargeTextView(QWidget *parent)
    : QAbstractScrollArea(parent), _gutter(new LineNumberGutter(this)), _autoScrollTimer(new QTimer(this)),
      _copyTask(new LatestTask(this)) {
    LargeTextViewAccessible::installFactory();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    horizontalScrollBar()->setSingleStep(20);
    // One step of the vertical bar is one row, even when rows wrap.
    verticalScrollBar()->setSingleStep(1);
    _autoScrollTimer->setInterval(50);
    connect(_autoScrollTimer, &QTimer::timeout, this, &LargeTextView::_autoScroll);
    // _isScrollingToTop marks value changes made by _setTop and _updateScrollBars, which set
    // _topLine themselves; only other moves of the bar reset it here.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // The user moved the bar: the row comes to the top with its first line,
        // or, at the bottom, as far down as the text goes.
        if (!_isScrollingToTop)
            _topLine = _wrapsLines && value == verticalScrollBar()->maximum() ? _lastTop().line : 0;
        viewport()->update();
        _gutter->update();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    // Whatever reaches the clipboard is newer than a copy still being decoded.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, _copyTask, &LatestTask::cancel);
    // Takes line height, character width and the default tab stop from the font before the first
    // paint.
    _updateMetrics();
}

LargeTextView::~LargeTextView() = default;

// Text and index are taken by value and moved in; the caret, the anchor, the scroll position and
// the remembered x are all reset.
void LargeTextView::setText(QByteArray utf8Text, LineIndex lines) {
    _text = std::move(utf8Text);
    _lines = std::move(lines);
    // Positions in the old text could lie outside the new one.
    _caret = _anchor = Position{};
    _preferredX = -1;
    _topLine = 0;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    // The gutter comes first because its width, set as the viewport's margin, changes the viewport
    // width that the scroll ranges use.
    _updateGutter();
    _updateScrollBars();
    viewport()->update();
    // The whole text is new: a screen reader asks for what it needs rather
    // than being handed a copy of a file that may run to gigabytes.
    QAccessibleTextUpdateEvent changed(this, 0, QString(), QString());
    QAccessible::updateAccessibility(&changed);
    emit textChanged();
}

// Grows the text without moving the view. The old text must be a prefix of the new one, so every
// position already shown keeps its meaning.
void LargeTextView::extendText(QByteArray utf8Text, LineIndex lines) {
    Q_ASSERT(utf8Text.startsWith(_text));
    // Read before the ranges change, because _updateScrollBars may clamp the bars.
    const int top = verticalScrollBar()->value();
    const int topLine = _topLine;
    const int left = horizontalScrollBar()->value();
    _text = std::move(utf8Text);
    _lines = std::move(lines);
    _updateGutter();
    _updateScrollBars();
    // Restores the earlier top; _setTop clamps it into the new range.
    _setTop({top, topLine});
    horizontalScrollBar()->setValue(left);
    viewport()->update();
    QAccessibleTextUpdateEvent changed(this, 0, QString(), QString());
    QAccessible::updateAccessibility(&changed);
    emit textChanged();
}

QString LargeTextView::toPlainText() const { return QString::fromUtf8(_text); }

// A distance of 0 or less lets the next font change set the default of eight spaces.
void LargeTextView::setTabStopDistance(qreal distance) {
    _tabStopDistance = distance;
    viewport()->update();
}

void LargeTextView::setWrapsLines(bool wraps) {
    if (wraps == _wrapsLines)
        return;
    // The top row stays at the top; a caret that was on screen stays on screen.
    const bool caretWasVisible = _caret.row >= firstVisibleRow() && _caret.row < firstVisibleRow() + visibleRowCount();
    // Read before the switch, because _updateScrollBars changes the bar that firstVisibleRow
    // reads.
    const qsizetype keep = firstVisibleRow();
    _wrapsLines = wraps;
    _topLine = 0;
    _preferredX = -1;
    // A wrapped view never scrolls sideways.
    setHorizontalScrollBarPolicy(wraps ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setValue(0);
    _updateScrollBars();
    _setTop({keep, 0});
    if (caretWasVisible)
        ensureCaretVisible();
    viewport()->update();
}

void LargeTextView::setRowFormatter(RowFormatter formatter) {
    _rowFormatter = std::move(formatter);
    viewport()->update();
}

void LargeTextView::setSyntaxFormatter(RowFormatter formatter) {
    _syntaxFormatter = std::move(formatter);
    viewport()->update();
}

// A row out of range gives an empty string. Each call decodes the row's bytes afresh, and nothing
// is cached.
QString LargeTextView::rowText(qsizetype row) const {
    if (row < 0 || row >= rowCount())
        return {};
    const qint64 start = _lines.rowStart(row);
    return QString::fromUtf8(QByteArrayView(_text).sliced(start, _lines.rowEnd(row) - start));
}

// --- positions ---

LargeTextView::Position LargeTextView::_clamp(Position position) const {
    // The column is clamped to the row's length in UTF-16 units.
    position.row = std::clamp<qsizetype>(position.row, 0, rowCount() - 1);
    position.column = std::clamp<int>(position.column, 0, int(rowText(position.row).size()));
    return position;
}

LargeTextView::Position LargeTextView::endPosition() const {
    const qsizetype last = rowCount() - 1;
    return {last, int(rowText(last).size())};
}

// Columns count UTF-16 units, so the part of the row before the column is encoded again to count
// its bytes. Example: column 2 of "héllo" is 3 bytes, 1 for "h" and 2 for "é".
qint64 LargeTextView::byteOffset(Position position) const {
    const QString text = rowText(position.row);
    const int column = std::clamp<int>(position.column, 0, int(text.size()));
    return _lines.rowStart(position.row) + QStringView(text).left(column).toUtf8().size();
}

// The inverse: the row's bytes up to the offset are decoded and their length is the column.
// Example: rowStart + 3 on "héllo" decodes "hé", which is column 2. An offset outside the row is
// clamped to the row's ends.
LargeTextView::Position LargeTextView::positionAtByteOffset(qint64 offset) const {
    const qsizetype row = _lines.rowAt(offset);
    const qint64 start = _lines.rowStart(row);
    const qint64 length = std::clamp<qint64>(offset, start, _lines.rowEnd(row)) - start;
    return {row, int(QString::fromUtf8(QByteArrayView(_text).sliced(start, length)).size())};
}

// Columns are already UTF-16 units, so the offset is the row's UTF-16 start plus the column.
qint64 LargeTextView::utf16Offset(Position position) const {
    return _lines.rowUtf16Start(position.row) + position.column;
}

LargeTextView::Position LargeTextView::positionAtUtf16Offset(qint64 offset) const {
    const qsizetype row = _lines.rowAtUtf16(offset);
    // Clamped, so an offset past a row's text lands at that row's end.
    return _clamp({row, int(offset - _lines.rowUtf16Start(row))});
}

// --- layout ---

void LargeTextView::_updateMetrics() {
    const QFontMetricsF metrics(font());
    // Rounded up to whole pixels and at least 1, because row tops are multiples of it and
    // visibleRowCount divides by it.
    _lineHeight = std::max(1, int(std::ceil(metrics.lineSpacing())));
    // The width of 'M' is the unit for column-based sizes: the text's left padding, the horizontal
    // range and the scroll margins.
    _averageCharWidth = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('M')));
    // Only a distance not yet set (0 or less) gets the default of eight spaces.
    if (_tabStopDistance <= 0)
        _tabStopDistance = metrics.horizontalAdvance(QLatin1Char(' ')) * 8;
    _updateGutter();
    _updateScrollBars();
    viewport()->update();
}

void LargeTextView::_updateGutter() {
    // The gutter's width becomes the viewport's left margin, and the gutter is placed over that
    // margin by hand.
    const int width = _gutter->widthFor(_lines.lineCount(), font());
    setViewportMargins(width, 0, 0, 0);
    const QRect area = contentsRect();
    _gutter->setGeometry(QRect(area.left(), area.top(), width, viewport()->height()));
    _gutter->update();
}

int LargeTextView::_textLeft() const {
    // Half a character of padding; without wrapping, the text also moves left as the bar scrolls.
    return int(_averageCharWidth / 2) - (_wrapsLines ? 0 : horizontalScrollBar()->value());
}

// At least eight characters wide, so a very narrow view still wraps into lines of some length.
// Example: with 'M' 8 px wide and a 40 px viewport, rows wrap at 64 px.
qreal LargeTextView::_wrapWidth() const { return std::max<qreal>(viewport()->width() - _averageCharWidth, _averageCharWidth * 8); }

// At least one, even when the viewport is shorter than a line.
qsizetype LargeTextView::visibleRowCount() const { return std::max(1, viewport()->height() / _lineHeight); }
qsizetype LargeTextView::firstVisibleRow() const { return verticalScrollBar()->value(); }

// With wrapping, the bar only ranges over rows up to the row of the last possible top, because one
// row can fill several screen lines.
void LargeTextView::_updateScrollBars() {
    const qsizetype rows = visibleRowCount();
    verticalScrollBar()->setPageStep(int(rows));
    if (_wrapsLines) {
        const ScreenLine last = _lastTop();
        // Guarded so that the value change setRange may cause does not reset _topLine in the
        // valueChanged handler.
        _isScrollingToTop = true;
        verticalScrollBar()->setRange(0, int(std::min<qsizetype>(last.row, INT_MAX)));
        _isScrollingToTop = false;
        // A narrower view may leave the top row fewer lines.
        _topLine = std::clamp(_topLine, 0, _screenLineCount(firstVisibleRow()) - 1);
        // If the view grew past the end, the top moves back so that the last line sits at the
        // bottom.
        if (_top() > last)
            _setTop(last);
        horizontalScrollBar()->setRange(0, 0);
        _gutter->update();
        return;
    }
    // Each row is one line here, so the last top is the row count less the visible rows. Example:
    // 100 rows with 30 visible give a range of 0 to 70.
    verticalScrollBar()->setRange(0, int(std::min<qsizetype>(std::max<qsizetype>(rowCount() - rows, 0), INT_MAX)));
    // The longest row in characters, plus two, at the width of 'M'; capped so the int arithmetic
    // stays in range.
    const qreal textWidth = qreal(_lines.longestRowLength() + 2) * _averageCharWidth;
    horizontalScrollBar()->setRange(0, std::max(0, int(std::min<qreal>(textWidth, INT_MAX / 2)) - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    _gutter->update();
}

// Lays out one row at the wrap width, or at an unbounded width without wrapping. Its lines are
// stacked at multiples of _lineHeight, so a row's height is always its line count times
// _lineHeight.
void LargeTextView::_layoutRow(QTextLayout &layout, const QString &text) const {
    layout.setText(text);
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(_wrapsLines ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setTabStopDistance(_tabStopDistance);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    const qreal width = _wrapsLines ? _wrapWidth() : unlimitedLineWidth;
    layout.beginLayout();
    // Every screen line is the same height, so that rows stack exactly.
    for (int number = 0;; ++number) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, qreal(number) * _lineHeight));
    }
    layout.endLayout();
}

// Lays the row out again on every call, so a walk over many rows pays for one layout per row.
int LargeTextView::_screenLineCount(qsizetype row) const {
    if (!_wrapsLines)
        return 1;
    QTextLayout layout;
    _layoutRow(layout, rowText(row));
    return std::max(1, layout.lineCount());
}

namespace {

// The line of a laid-out row that holds a column (the last line for the row's end).
QTextLine lineHolding(const QTextLayout &layout, int column) {
    // When no line holds the column, the row's last line is used.
    const QTextLine line = layout.lineForTextPosition(column);
    return line.isValid() ? line : layout.lineAt(std::max(0, layout.lineCount() - 1));
}

} // namespace

int LargeTextView::_screenLineOf(Position position) const {
    if (!_wrapsLines)
        return 0;
    QTextLayout layout;
    _layoutRow(layout, rowText(position.row));
    return std::max(0, lineHolding(layout, position.column).lineNumber());
}

// The top as a row and a screen line; without wrapping, the line part is always 0.
LargeTextView::ScreenLine LargeTextView::_top() const { return {firstVisibleRow(), _wrapsLines ? _topLine : 0}; }

void LargeTextView::_setTop(ScreenLine top) {
    // The row is clamped to the bar's range first, then, with wrapping, limited to _lastTop so the
    // view never scrolls past the text's last line.
    top.row = std::clamp<qsizetype>(top.row, 0, verticalScrollBar()->maximum());
    if (_wrapsLines)
        top = std::min(top, _lastTop());
    // Guarded so that the valueChanged handler keeps the _topLine set here.
    _isScrollingToTop = true;
    _topLine = _wrapsLines ? std::max(0, top.line) : 0;
    verticalScrollBar()->setValue(int(top.row));
    _isScrollingToTop = false;
    viewport()->update();
    _gutter->update();
}

LargeTextView::ScreenLine LargeTextView::_lastTop() const {
    const qsizetype last = rowCount() - 1;
    if (!_wrapsLines)
        return {std::max<qsizetype>(rowCount() - visibleRowCount(), 0), 0};
    // From the last screen line of the last row, steps back visibleRowCount - 1 lines, so that
    // this line ends up at the bottom of the view. Example: with 10 visible lines, the walk starts
    // at the last row's last line and goes back 9.
    return _steppedScreenLine({last, _screenLineCount(last) - 1}, -(visibleRowCount() - 1));
}

LargeTextView::ScreenLine LargeTextView::_steppedScreenLine(ScreenLine from, qsizetype lines) const {
    const qsizetype last = rowCount() - 1;
    if (!_wrapsLines)
        return {std::clamp<qsizetype>(from.row + lines, 0, last), 0};
    qsizetype row = from.row;
    // Widened so that a large step cannot overflow an int.
    qint64 line = qint64(from.line) + lines;
    while (line < 0) {
        if (row == 0)
            return {0, 0};
        --row;
        line += _screenLineCount(row);
    }
    for (;;) {
        const int count = _screenLineCount(row);
        if (line < count)
            return {row, int(line)};
        if (row == last)
            return {row, count - 1};
        line -= count;
        ++row;
    }
}

// Walks the rows from the first visible one, laying each out and passing its pixel top, until the
// viewport is full or the rows run out.
void LargeTextView::_forEachVisibleRow(
    const std::function<void(qsizetype row, const QString &text, QTextLayout &layout, int top)> &visit,
    bool withSyntaxColours) const {
    const int height = viewport()->height();
    // Starts above the viewport by the top row's screen lines that are scrolled out of view.
    int top = -(_wrapsLines ? _topLine : 0) * _lineHeight;
    for (qsizetype row = firstVisibleRow(); row < rowCount() && top < height; ++row) {
        const QString text = rowText(row);
        QTextLayout layout;
        // Syntax colours go into the layout: drawn as ranges, each would draw the whole row again.
        if (withSyntaxColours && _syntaxFormatter) {
            QList<QTextLayout::FormatRange> syntax;
            _syntaxFormatter(row, text, syntax);
            layout.setFormats(syntax);
        }
        _layoutRow(layout, text);
        visit(row, text, layout, top);
        top += std::max(1, layout.lineCount()) * _lineHeight;
    }
}

QList<LargeTextView::VisibleRow> LargeTextView::visibleRows() const {
    QList<VisibleRow> rows;
    // Without wrapping, every row is one line and needs no layout; the range takes one row past
    // the visible count, for a row shown only in part.
    if (!_wrapsLines) {
        const qsizetype first = firstVisibleRow();
        const qsizetype last = std::min<qsizetype>(rowCount() - 1, first + visibleRowCount());
        for (qsizetype row = first; row <= last; ++row)
            rows.append({row, int(row - first) * _lineHeight, _lineHeight});
        return rows;
    }
    _forEachVisibleRow([&](qsizetype row, const QString &, QTextLayout &layout, int top) {
        rows.append({row, top, std::max(1, layout.lineCount()) * _lineHeight});
    });
    return rows;
}

int LargeTextView::_rowTop(qsizetype row) const {
    const qsizetype first = firstVisibleRow();
    int top = -(_wrapsLines ? _topLine : 0) * _lineHeight;
    // Above the view, or without wrapping, every row counts as one line; the distance is clamped
    // so the pixel product stays inside int.
    if (row < first || !_wrapsLines)
        return top + int(std::clamp<qsizetype>(row - first, -INT_MAX / 4 / _lineHeight, INT_MAX / 4 / _lineHeight)) * _lineHeight;
    // Below the view the rows are not laid out: a row counts as one line there.
    const int height = viewport()->height();
    qsizetype at = first;
    for (; at < row && top < height; ++at)
        top += _screenLineCount(at) * _lineHeight;
    return top + int(std::min<qsizetype>(row - at, INT_MAX / 4 / _lineHeight)) * _lineHeight;
}

// The caret's x on its own screen line, measured from the text's left edge.
qreal LargeTextView::_xOf(Position position) const {
    QTextLayout layout;
    _layoutRow(layout, rowText(position.row));
    return lineHolding(layout, position.column).cursorToX(position.column);
}

// The box of the character at the position, in viewport pixels; at the end of a line it is one
// average character wide.
QRect LargeTextView::characterRect(Position position) const {
    QTextLayout layout;
    const QString text = rowText(position.row);
    _layoutRow(layout, text);
    const QTextLine line = lineHolding(layout, position.column);
    const qreal x = line.cursorToX(position.column);
    const qreal next = position.column < line.textStart() + line.textLength() ? line.cursorToX(position.column + 1)
                                                                              : x + _averageCharWidth;
    const int y = _rowTop(position.row) + line.lineNumber() * _lineHeight;
    return QRect(QPoint(_textLeft() + int(x), y), QPoint(_textLeft() + int(next) - 1, y + _lineHeight - 1));
}

LargeTextView::Position LargeTextView::positionAt(const QPoint &point) const {
    // Counted in screen lines from the top (negative above the view).
    const int lines = point.y() < 0 ? -1 - (-point.y() - 1) / _lineHeight : point.y() / _lineHeight;
    const ScreenLine at = _steppedScreenLine(_top(), lines);
    QTextLayout layout;
    _layoutRow(layout, rowText(at.row));
    // The screen line is clamped to the lines this row actually laid out.
    const QTextLine line = layout.lineAt(std::clamp(at.line, 0, std::max(0, layout.lineCount() - 1)));
    // x is taken from the text's left edge, which allows for padding and horizontal scrolling.
    return {at.row, line.xToCursor(point.x() - _textLeft())};
}

void LargeTextView::paintEvent(QPaintEvent *) {
    QPainter painter(viewport());
    const QPalette &colours = palette();
    const Position selectionStart = std::min(_caret, _anchor);
    const Position selectionEnd = std::max(_caret, _anchor);
    QTextCharFormat selected;
    // Inactive highlight colours are used while the view does not have the focus.
    selected.setBackground(colours.brush(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
    selected.setForeground(colours.brush(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText));
    painter.setPen(colours.color(QPalette::Text));
    _forEachVisibleRow([&](qsizetype row, const QString &text, QTextLayout &layout, int top) {
        QList<QTextLayout::FormatRange> formats;
        // The row formatter's ranges (the find bar's highlights) and the selection's range are
        // passed to draw as extra formats; the syntax colours are already set in the layout.
        if (_rowFormatter)
            _rowFormatter(row, text, formats);
        const bool rowSelected = hasSelection() && row >= selectionStart.row && row <= selectionEnd.row;
        if (rowSelected) {
            const int from = row == selectionStart.row ? selectionStart.column : 0;
            const int to = row == selectionEnd.row ? selectionEnd.column : int(text.size());
            if (to > from)
                formats.append({from, to - from, selected});
        }
        const QPointF at(_textLeft(), top);
        layout.draw(&painter, at, formats);
        // A selected line break shows as a space's width of highlight after the row.
        if (rowSelected && row < selectionEnd.row) {
            // The mark starts at the natural width of the row's last screen line.
            const QTextLine last = layout.lineAt(std::max(0, layout.lineCount() - 1));
            painter.fillRect(QRectF(at.x() + last.naturalTextWidth(), at.y() + last.y(), _averageCharWidth / 2,
                                    _lineHeight),
                             selected.background());
        }
        // The caret is drawn only while the view has the focus.
        if (row == _caret.row && hasFocus())
            layout.drawCursor(&painter, at, _caret.column, 1);
    }, /*withSyntaxColours=*/true);
}

// The gutter comes first, because its margin changes the viewport width the ranges depend on.
void LargeTextView::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    _updateGutter();
    _updateScrollBars();
}

void LargeTextView::wheelEvent(QWheelEvent *event) {
    // Without wrapping, the base class scrolls by rows through the bar.
    if (!_wrapsLines || event->angleDelta().y() == 0) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // Scrolls by screen lines, not rows, so that a long wrapped row is not jumped over.
    _wheelRemainder += event->angleDelta().y();
    // Partial deltas, such as a touchpad's, add up in _wheelRemainder until a whole notch is
    // reached. Example: three events of 40 make one notch of 120. A positive y scrolls up, so the
    // step is negated.
    const int notches = _wheelRemainder / QWheelEvent::DefaultDeltasPerStep;
    _wheelRemainder -= notches * QWheelEvent::DefaultDeltasPerStep;
    if (notches != 0)
        _setTop(_steppedScreenLine(_top(), -qsizetype(notches) * QApplication::wheelScrollLines()));
    event->accept();
}

void LargeTextView::changeEvent(QEvent *event) {
    // A new font changes the line height and the character width, and so everything derived from
    // them.
    if (event->type() == QEvent::FontChange)
        _updateMetrics();
    QAbstractScrollArea::changeEvent(event);
}

void LargeTextView::focusInEvent(QFocusEvent *event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void LargeTextView::focusOutEvent(QFocusEvent *event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// --- caret and selection ---

void LargeTextView::setCaret(Position position, bool keepAnchor) {
    position = _clamp(position);
    _moveCaretAndAnchor(position, keepAnchor ? _anchor : position);
}

// The only place where the caret and anchor change. It scrolls to the caret and sends
// accessibility events and signals only for what actually moved.
void LargeTextView::_moveCaretAndAnchor(Position caret, Position anchor) {
    const bool hadSelection = hasSelection();
    const Position oldCaret = _caret;
    const Position oldAnchor = _anchor;
    _caret = caret;
    _anchor = anchor;
    ensureCaretVisible();
    viewport()->update();
    if (oldCaret.row != _caret.row)
        _gutter->update();
    if (oldCaret != _caret) {
        // Accessibility offsets are ints, so longer texts are capped at INT_MAX.
        QAccessibleTextCursorEvent moved(this, int(std::min<qint64>(utf16Offset(_caret), INT_MAX)));
        QAccessible::updateAccessibility(&moved);
        emit caretMoved();
    }
    // The selection changed if either end moved while there was one before
    // or after (an anchor that moves alone changes it too).
    if ((hadSelection || hasSelection()) && (oldAnchor != _anchor || oldCaret != _caret)) {
        const qint64 start = utf16Offset(std::min(_caret, _anchor));
        const qint64 end = utf16Offset(std::max(_caret, _anchor));
        QAccessibleTextSelectionEvent selection(this, int(std::min<qint64>(start, INT_MAX)),
                                                int(std::min<qint64>(end, INT_MAX)));
        QAccessible::updateAccessibility(&selection);
        emit selectionChanged();
    }
}

// The caret ends at to and the anchor at from; FindBar passes the match's end as to, so the caret
// sits after the match.
void LargeTextView::select(Position from, Position to) {
    _preferredX = -1;
    _moveCaretAndAnchor(_clamp(to), _clamp(from));
}

// The caret goes to the end, so the view scrolls there.
void LargeTextView::selectAll() { _moveCaretAndAnchor(endPosition(), Position{}); }

// Byte offsets, so the selection can be sliced and decoded in one pass.
QString LargeTextView::selectedText() const {
    const qint64 start = byteOffset(std::min(_caret, _anchor));
    const qint64 end = byteOffset(std::max(_caret, _anchor));
    return QString::fromUtf8(QByteArrayView(_text).sliced(start, end - start));
}

void LargeTextView::copy() {
    if (!hasSelection())
        return;
    const qint64 start = byteOffset(std::min(_caret, _anchor));
    const qint64 end = byteOffset(std::max(_caret, _anchor));
    // Up to 1 MiB of bytes is decoded and copied at once. A background copy still running is
    // canceled first, so it cannot replace this text later.
    if (end - start <= largestCopyInPlace) {
        _copyTask->cancel();
        QApplication::clipboard()->setText(selectedText());
        emit copyFinished();
        return;
    }
    // The decoding of a large selection runs in the background, a megabyte
    // at a time; the worker holds its own reference to the text.
    _copyTask->start(
        [text = _text, start, end](const CancelToken &token) {
            // The text was captured by value, so the worker's slices stay valid whatever the view
            // is given next.
            const QByteArrayView selection = QByteArrayView(text).sliced(start, end - start);
            QString decoded;
            decoded.reserve(selection.size());
            qsizetype from = 0;
            while (from < selection.size()) {
                // Checked between slices, so a cancel waits for at most one slice to decode.
                if (token.isCanceled())
                    return QString();
                // Cut before a character's first byte.
                qsizetype to = std::min(selection.size(), from + largestCopyInPlace);
                // Continuation bytes have the form 10xxxxxx, and the cut moves forward past them
                // so no character is split between slices. Example: a cut landing on the second
                // byte of a two-byte character moves one byte on.
                while (to < selection.size() && (static_cast<unsigned char>(selection[to]) & 0xC0) == 0x80)
                    ++to;
                decoded += QString::fromUtf8(selection.sliced(from, to - from));
                from = to;
            }
            // Gives back what the reserve held beyond the decoded length, since the reserve
            // counted bytes rather than UTF-16 units.
            decoded.squeeze();
            return decoded;
        },
        [this](QString decoded) {
            QApplication::clipboard()->setText(decoded);
            emit copyFinished();
        });
}

void LargeTextView::ensureCaretVisible() {
    const qsizetype rows = visibleRowCount();
    if (_wrapsLines) {
        const ScreenLine caretLine{_caret.row, _screenLineOf(_caret)};
        const ScreenLine top = _top();
        // A caret above the top becomes the top line; a caret below the last visible line moves
        // the top so it becomes the bottom line.
        if (caretLine < top) {
            _setTop(caretLine);
        } else if (_steppedScreenLine(top, rows - 1) < caretLine) {
            _setTop(_steppedScreenLine(caretLine, -(rows - 1)));
        }
        return;
    }
    const qsizetype first = firstVisibleRow();
    if (_caret.row < first)
        _setTop({_caret.row, 0});
    else if (_caret.row >= first + rows)
        _setTop({_caret.row - rows + 1, 0});
    // Horizontally, two characters of margin are kept. A scroll left puts the caret a third of the
    // way in, and a scroll right two thirds. Example: width 600 and caret x 900 past the right
    // edge set the value to 500.
    const int x = int(_xOf(_caret));
    const int left = horizontalScrollBar()->value();
    const int width = viewport()->width();
    const int margin = int(_averageCharWidth * 2);
    if (x < left + margin)
        horizontalScrollBar()->setValue(std::max(0, x - width / 3));
    else if (x > left + width - margin) {
        // The range is estimated from the longest row in characters, so it can fall short of a
        // real x; it is widened to reach the caret.
        if (horizontalScrollBar()->maximum() < x)
            horizontalScrollBar()->setMaximum(x);
        horizontalScrollBar()->setValue(x - width * 2 / 3);
    }
}

void LargeTextView::goToLine(qsizetype line) {
    // Line numbers count from 1 and are clamped to the index's line count; the caret goes to the
    // line's first row.
    const qsizetype row = _lines.firstRowOfLine(std::clamp<qsizetype>(line - 1, 0, _lines.lineCount() - 1));
    // Scrolled before the caret moves, putting the row about a third of the way down, so
    // ensureCaretVisible then finds it already in view.
    scrollToRow(row - visibleRowCount() / 3);
    _preferredX = -1;
    setCaret({row, 0});
}

void LargeTextView::scrollToRow(qsizetype row) { _setTop({std::max<qsizetype>(row, 0), 0}); }

LargeTextView::Position LargeTextView::_movedHorizontally(Position from, bool forward, bool byWord) const {
    const QString text = rowText(from.row);
    // At a row's end, forward goes to the next row's start; at its start, back goes to the
    // previous row's end. The very first and last positions stay where they are.
    if (forward && from.column >= text.size())
        return from.row + 1 < rowCount() ? Position{from.row + 1, 0} : from;
    if (!forward && from.column <= 0)
        return from.row > 0 ? Position{from.row - 1, int(rowText(from.row - 1).size())} : from;
    QTextLayout layout;
    _layoutRow(layout, text);
    // The layout's cursor positions step over whole characters, such as surrogate pairs, rather
    // than single UTF-16 units.
    const auto mode = byWord ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
    return {from.row, forward ? layout.nextCursorPosition(from.column, mode)
                              : layout.previousCursorPosition(from.column, mode)};
}

// Aims for _preferredX, so a run of vertical moves keeps the column it began at even across
// shorter lines.
LargeTextView::Position LargeTextView::_movedVertically(Position from, qsizetype lines) const {
    const ScreenLine to = _steppedScreenLine({from.row, _screenLineOf(from)}, lines);
    QTextLayout layout;
    _layoutRow(layout, rowText(to.row));
    const QTextLine line = layout.lineAt(std::clamp(to.line, 0, std::max(0, layout.lineCount() - 1)));
    int column = line.xToCursor(_preferredX);
    // On a wrapped line the end is the next line's start; stay on this line.
    if (to.line + 1 < layout.lineCount() && column >= line.textStart() + line.textLength() && column > line.textStart())
        column = layout.previousCursorPosition(column);
    return {to.row, column};
}

void LargeTextView::keyPressEvent(QKeyEvent *event) {
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    struct Move {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
    };
    static const Move moves[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument},
    };
    for (const Move &move : moves) {
        // The select key of each pair is tested first; matching it extends the selection from the
        // anchor.
        const bool extend = event->matches(move.select);
        if (!extend && !event->matches(move.move))
            continue;
        const bool vertical = move.move == QKeySequence::MoveToNextLine || move.move == QKeySequence::MoveToPreviousLine ||
                              move.move == QKeySequence::MoveToNextPage || move.move == QKeySequence::MoveToPreviousPage;
        // The x is taken at the first of a run of vertical moves; any other move clears it below.
        if (vertical && _preferredX < 0)
            _preferredX = _xOf(_caret);
        Position to = _caret;
        // A page is one line short of the view, so one line stays in sight, and it is always at
        // least one line.
        const qsizetype page = std::max<qsizetype>(visibleRowCount() - 1, 1);
        switch (move.move) {
        case QKeySequence::MoveToNextChar: to = _movedHorizontally(_caret, true, false); break;
        case QKeySequence::MoveToPreviousChar: to = _movedHorizontally(_caret, false, false); break;
        case QKeySequence::MoveToNextWord: to = _movedHorizontally(_caret, true, true); break;
        case QKeySequence::MoveToPreviousWord: to = _movedHorizontally(_caret, false, true); break;
        case QKeySequence::MoveToNextLine: to = _movedVertically(_caret, 1); break;
        case QKeySequence::MoveToPreviousLine: to = _movedVertically(_caret, -1); break;
        case QKeySequence::MoveToNextPage:
            // The view scrolls a page and the caret moves the same number of lines, so it keeps
            // its place on the screen.
            _setTop(_steppedScreenLine(_top(), page));
            to = _movedVertically(_caret, page);
            break;
        case QKeySequence::MoveToPreviousPage:
            _setTop(_steppedScreenLine(_top(), -page));
            to = _movedVertically(_caret, -page);
            break;
        // Start and end here mean the row, not its wrapped screen line.
        case QKeySequence::MoveToStartOfLine: to = {_caret.row, 0}; break;
        case QKeySequence::MoveToEndOfLine: to = {_caret.row, int(rowText(_caret.row).size())}; break;
        case QKeySequence::MoveToStartOfDocument: to = {}; break;
        case QKeySequence::MoveToEndOfDocument: to = endPosition(); break;
        default: break;
        }
        if (!vertical)
            _preferredX = -1;
        setCaret(to, extend);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// --- mouse ---

void LargeTextView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    _preferredX = -1;
    _isSelectingWithMouse = true;
    _lastMousePoint = event->position().toPoint();
    // With Shift held, the click extends the selection from the existing anchor.
    setCaret(positionAt(_lastMousePoint), event->modifiers() & Qt::ShiftModifier);
}

void LargeTextView::mouseMoveEvent(QMouseEvent *event) {
    if (!_isSelectingWithMouse || !(event->buttons() & Qt::LeftButton))
        return;
    _lastMousePoint = event->position().toPoint();
    setCaret(positionAt(_lastMousePoint), true);
    // Dragging past the edge scrolls on while the button is held.
    if (viewport()->rect().contains(_lastMousePoint))
        _autoScrollTimer->stop();
    else if (!_autoScrollTimer->isActive())
        _autoScrollTimer->start();
}

// Each tick scrolls one screen line toward the pointer and moves the caret to the pointer's x at
// the nearest edge of the viewport.
void LargeTextView::_autoScroll() {
    if (!_isSelectingWithMouse) {
        _autoScrollTimer->stop();
        return;
    }
    const QRect area = viewport()->rect();
    if (_lastMousePoint.y() < area.top())
        _setTop(_steppedScreenLine(_top(), -1));
    else if (_lastMousePoint.y() > area.bottom())
        _setTop(_steppedScreenLine(_top(), 1));
    const QPoint inside(_lastMousePoint.x(), std::clamp(_lastMousePoint.y(), area.top(), area.bottom()));
    setCaret(positionAt(inside), true);
}

void LargeTextView::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    _isSelectingWithMouse = false;
    _autoScrollTimer->stop();
}

void LargeTextView::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    const Position at = positionAt(event->position().toPoint());
    const QString text = rowText(at.row);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(at.column);
    int start = at.column;
    int end = at.column;
    // Inside a word, both ends are searched; at a word's start, only its end is searched. At a
    // boundary that only ends a word, start and end stay equal and nothing is selected.
    if (!words.isAtBoundary() || (words.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) {
        end = int(words.toNextBoundary());
        words.setPosition(at.column);
        if (!words.isAtBoundary() || !(words.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
            start = int(words.toPreviousBoundary());
    }
    // The finder gives -1 when there is no further boundary.
    if (start < 0 || end < 0 || end <= start)
        return;
    // Ends the drag that the press before the double click began.
    _isSelectingWithMouse = false;
    select({at.row, start}, {at.row, end});
}

void LargeTextView::contextMenuEvent(QContextMenuEvent *event) {
    QMenu menu(this);
    QAction *copyAction = menu.addAction(tr("Copy"), this, &LargeTextView::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    // Copy is offered only when something is selected; Select All is always offered.
    copyAction->setEnabled(hasSelection());
    QAction *selectAllAction = menu.addAction(tr("Select All"), this, &LargeTextView::selectAll);
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    menu.exec(event->globalPos());
}

bool LargeTextView::event(QEvent *event) {
    // Ctrl+C and Ctrl+A belong to the view while it has the focus, even where
    // a window's menu binds the same keys.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // An accepted override comes back as a key press, which keyPressEvent handles.
        if (key == QKeySequence::Copy || key == QKeySequence::SelectAll) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

} // namespace corvane

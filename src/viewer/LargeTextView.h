#pragma once

#include "LineIndex.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QTextLayout>

#include <functional>

class QTimer;

namespace corvane {

class LatestTask;
class LineNumberGutter;

// A read-only view of a text of any size: the text is held once, as UTF-8,
// with a LineIndex of its rows, and only the rows on screen are laid out and
// painted (each paint lays out those rows afresh, so a new font costs
// nothing). The caret and the selection are row and column positions, the
// column in UTF-16 units of the row's text as Qt's text classes count.
//
// Rows can wrap at the view's width. The vertical scroll bar counts rows
// either way; while wrapping, the view also keeps which of the first row's
// screen lines is at the top, so that a row taller than the view still
// scrolls line by line.
class LargeTextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Position {
        qsizetype row = 0;
        int column = 0;
        friend bool operator==(const Position &, const Position &) = default;
        friend auto operator<=>(const Position &, const Position &) = default;
    };
    // Extra formats for one row's text (syntax colours, found matches); the
    // selection is drawn over them.
    using RowFormatter = std::function<void(qsizetype row, const QString &text, QList<QTextLayout::FormatRange> &formats)>;

    explicit LargeTextView(QWidget *parent = nullptr);
    ~LargeTextView() override;

    void setText(QByteArray utf8Text, LineIndex lines);
    // Replaces the text with a longer one that begins with it (the rest of a
    // text shown while it was being made): the caret, the selection and the
    // scrolling stay where they are.
    void extendText(QByteArray utf8Text, LineIndex lines);
    const QByteArray &utf8Text() const { return _text; }
    const LineIndex &lines() const { return _lines; }
    // The whole text decoded; for small texts and tests.
    QString toPlainText() const;
    bool isReadOnly() const { return true; }

    qreal tabStopDistance() const { return _tabStopDistance; }
    void setTabStopDistance(qreal distance);
    // Found matches and other marks, drawn over the syntax colours.
    void setRowFormatter(RowFormatter formatter);
    // Syntax colours, drawn first.
    void setSyntaxFormatter(RowFormatter formatter);

    bool wrapsLines() const { return _wrapsLines; }
    void setWrapsLines(bool wraps);

    qsizetype rowCount() const { return _lines.rowCount(); }
    QString rowText(qsizetype row) const;

    Position caret() const { return _caret; }
    Position anchor() const { return _anchor; }
    bool hasSelection() const { return _caret != _anchor; }
    // Moves the caret; keeps the anchor (extending the selection) or moves it too.
    void setCaret(Position position, bool keepAnchor = false);
    // Selects from one position to another and scrolls the end into view.
    void select(Position from, Position to);
    void selectAll();
    // Copies the selection; a large one is decoded in the background, and is
    // dropped if anything else reaches the clipboard first (another copy here
    // or elsewhere, another program).
    void copy();
    // For tests: the background copy.
    LatestTask *copyTaskForTesting() const { return _copyTask; }
    // The selection's text, decoded on the calling thread.
    QString selectedText() const;
    void ensureCaretVisible();
    // Moves the caret to the start of a line (counted from 1, as shown) and
    // shows it a third of the way down the view.
    void goToLine(qsizetype line);
    // Puts a row at the top of the view (as far as the text allows).
    void scrollToRow(qsizetype row);
    qsizetype firstVisibleRow() const;
    // How many screen lines the view shows (rows, when not wrapping).
    qsizetype visibleRowCount() const;
    // The rows on screen, with their tops and heights in viewport coordinates.
    struct VisibleRow {
        qsizetype row;
        int top;
        int height;
    };
    QList<VisibleRow> visibleRows() const;
    int lineHeight() const { return _lineHeight; }

    // Byte offsets in the UTF-8 text and UTF-16 offsets in the whole text.
    qint64 byteOffset(Position position) const;
    Position positionAtByteOffset(qint64 offset) const;
    qint64 utf16Offset(Position position) const;
    Position positionAtUtf16Offset(qint64 offset) const;
    Position endPosition() const;
    // Where a character is drawn, in viewport coordinates.
    QRect characterRect(Position position) const;
    Position positionAt(const QPoint &viewportPoint) const;

signals:
    // setText has given the view a new text.
    void textChanged();
    void caretMoved();
    void selectionChanged();
    // A large copy has reached the clipboard.
    void copyFinished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    // A screen line: one of a row's lines (always 0 when not wrapping).
    struct ScreenLine {
        qsizetype row = 0;
        int line = 0;
        friend auto operator<=>(const ScreenLine &, const ScreenLine &) = default;
    };
    // Moves both ends of the selection (equal for none), and tells the caret's
    // and the selection's listeners, and a screen reader, what changed.
    void _moveCaretAndAnchor(Position caret, Position anchor);
    void _layoutRow(QTextLayout &layout, const QString &text) const;
    int _screenLineCount(qsizetype row) const;
    int _screenLineOf(Position position) const;
    ScreenLine _top() const;
    void _setTop(ScreenLine top);
    ScreenLine _lastTop() const;
    ScreenLine _steppedScreenLine(ScreenLine from, qsizetype lines) const;
    qreal _wrapWidth() const;
    int _rowTop(qsizetype row) const;
    // Lays out each row on screen, with the syntax colours where they are to be drawn.
    void _forEachVisibleRow(const std::function<void(qsizetype row, const QString &text, QTextLayout &layout, int top)>
                                &visit,
                            bool withSyntaxColours = false) const;
    void _updateGutter();
    void _updateMetrics();
    void _updateScrollBars();
    Position _clamp(Position position) const;
    Position _movedHorizontally(Position from, bool forward, bool byWord) const;
    Position _movedVertically(Position from, qsizetype lines) const;
    qreal _xOf(Position position) const;
    void _autoScroll();
    int _textLeft() const;

    QByteArray _text;
    LineIndex _lines;
    LineNumberGutter *_gutter;
    bool _wrapsLines = false;
    // While wrapping: the first row's screen line shown at the top.
    int _topLine = 0;
    bool _isScrollingToTop = false;
    int _wheelRemainder = 0;
    RowFormatter _syntaxFormatter;
    RowFormatter _rowFormatter;
    Position _caret;
    Position _anchor;
    qreal _tabStopDistance = 0;
    int _lineHeight = 1;
    qreal _averageCharWidth = 1;
    // The x the caret keeps while it moves up and down.
    qreal _preferredX = -1;
    bool _isSelectingWithMouse = false;
    QPoint _lastMousePoint;
    QTimer *_autoScrollTimer;
    LatestTask *_copyTask;
};

} // namespace corvane

#pragma once

#include <QAccessibleWidget>

namespace corvane {

class LargeTextView;

// What a screen reader sees of a LargeTextView: a read-only multi-line text
// with Qt's text interface (the text, the caret, the selection, lines and
// words at an offset). Offsets are UTF-16 units in the whole text; only the
// rows asked about are decoded.
class LargeTextViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    // The most characters one request for text gets, from its start offset.
    static constexpr int longestText = 64 * 1024;

    explicit LargeTextViewAccessible(LargeTextView *view);

    // Lets Qt make one for every LargeTextView; called by the view itself.
    static void installFactory();

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    LargeTextView *view() const;
    // The range of the unit of text around an offset.
    void _rangeAt(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const;
};

} // namespace corvane

#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

class QAbstractScrollArea;

namespace corvane {

class PlistConversionTableViewEnclosingScrollView;

// The file table's viewport. While its enclosing scroll view has scrolling off, it
// keeps the visible part of the rows where it is, whatever tries to move it (scroll
// bars, keys, scrolling to a row); without a scroll view, scrolling counts as off.
class PlistConversionClipView : public QWidget {
    Q_OBJECT
public:
    explicit PlistConversionClipView(QWidget *parent = nullptr);

    PlistConversionTableViewEnclosingScrollView *ourEnclosingScrollView() const { return _ourEnclosingScrollView; }
    // Connects the clip view to its scroll area's scroll bars and to the switch.
    void attach(QAbstractScrollArea *scrollArea, PlistConversionTableViewEnclosingScrollView *enclosingScrollView);

    // The scroll offset to use when something proposes this one.
    QPoint constrainScrollOffset(const QPoint &proposed) const;

private:
    void scrollBarMoved();

    QPointer<PlistConversionTableViewEnclosingScrollView> _ourEnclosingScrollView;
    QPointer<QAbstractScrollArea> _scrollArea;
    QPoint _allowedOffset;
    bool _restoring = false;
};

} // namespace corvane

#pragma once

#include <QSize>
#include <QString>

class QModelIndex;
class QPainter;
class QStyleOptionViewItem;

namespace corvane {

// The source column's cell: the file's path (home shortened to "~") and, beneath it,
// "Current Format: …". Painted, never a widget, so long lists stay cheap.
class CorvaneFilenameTableCellView {
public:
    static QString formatOfSourcePlistFileLabelText(const QModelIndex &index);
    static void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);
    static QSize sizeHint(const QStyleOptionViewItem &option);
};

} // namespace corvane

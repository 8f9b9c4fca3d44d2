#pragma once

#include <QWidget>

namespace corvane {

// Drawn over the file table while a drag hovers it: the whole table is outlined as
// the drop target, and a badge says how many of the dragged files it will take and
// how many it refuses (or that it takes none, outlined as refused).
class DropCountBadge : public QWidget {
    Q_OBJECT
public:
    explicit DropCountBadge(QWidget *parent);

    void showCounts(int acceptableCount, int refusedCount);
    void dismiss();

    int acceptableCount() const { return _acceptableCount; }
    int refusedCount() const { return _refusedCount; }
    bool isRefusing() const { return _acceptableCount == 0; }
    // The badge's text, as drawn.
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _acceptableCount = 0;
    int _refusedCount = 0;
};

} // namespace corvane

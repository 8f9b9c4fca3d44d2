#pragma once

#include <QObject>

class QAbstractScrollArea;

namespace corvane {

// The scrolling switch of the file table. QTableView is its own scroll area, so this
// is not a widget around it but a gate on its viewport: while scrolling is off, wheel
// events are dropped. Scrolling starts on and the application never turns it off;
// the switch exists for a future editing mode that must keep the rows still.
class PlistConversionTableViewEnclosingScrollView : public QObject {
    Q_OBJECT
public:
    explicit PlistConversionTableViewEnclosingScrollView(QAbstractScrollArea *scrollArea);

    bool scrollingEnabled() const { return _scrollingEnabled; }
    void setScrollingEnabled(bool enabled);

signals:
    void scrollingEnabledChanged(bool enabled);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool _scrollingEnabled = true;
};

} // namespace corvane

#pragma once

#include <QWidget>

namespace corvane {

class LargeTextView;

// The strip left of a LargeTextView's text that numbers its lines as the user
// counts them: a line cut into several rows, or wrapped onto several screen
// lines, is numbered once, on its first. The caret's line stands out.
class LineNumberGutter : public QWidget {
    Q_OBJECT
public:
    explicit LineNumberGutter(LargeTextView *view);

    // The width that holds the largest line number in a font.
    static int widthFor(qsizetype lineCount, const QFont &font);

    // The numbers on screen: each at the top of its line's first screen line.
    struct Label {
        int top;
        qsizetype lineNumber;
        bool holdsCaret;
    };
    QList<Label> labels() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    LargeTextView *_view;
};

} // namespace corvane

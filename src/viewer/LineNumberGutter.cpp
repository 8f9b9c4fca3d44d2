#include "LineNumberGutter.h"

#include "LargeTextView.h"

#include <QMouseEvent>
#include <QPainter>

namespace corvane {

LineNumberGutter::LineNumberGutter(LargeTextView *view) : QWidget(view), _view(view) {
    setObjectName(QStringLiteral("lineNumberGutter"));
    setAccessibleName(tr("Line numbers"));
    setBackgroundRole(QPalette::AlternateBase);
    setAutoFillBackground(true);
    // The text view keeps the focus; a click here selects a line.
    setFocusPolicy(Qt::NoFocus);
}

int LineNumberGutter::widthFor(qsizetype lineCount, const QFont &font) {
    int digits = 1;
    for (qsizetype n = std::max<qsizetype>(lineCount, 1); n >= 10; n /= 10)
        ++digits;
    // Room for three digits at least, so that the text does not jump while a short file grows.
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(QLatin1Char('9')) * (std::max(digits, 3) + 2);
}

QList<LineNumberGutter::Label> LineNumberGutter::labels() const {
    QList<Label> labels;
    const LineIndex &lines = _view->lines();
    const qsizetype caretLine = lines.lineOfRow(_view->caret().row);
    for (const LargeTextView::VisibleRow &row : _view->visibleRows()) {
        const qsizetype line = lines.lineOfRow(row.row);
        // A row that continues a long line carries no number.
        if (row.row > 0 && lines.lineOfRow(row.row - 1) == line)
            continue;
        labels.append({row.top, line + 1, line == caretLine});
    }
    return labels;
}

void LineNumberGutter::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setFont(_view->font());
    const int right = width() - QFontMetrics(_view->font()).horizontalAdvance(QLatin1Char('9'));
    const QColor quiet = palette().color(QPalette::PlaceholderText);
    const QColor current = palette().color(QPalette::Text);
    for (const Label &label : labels()) {
        painter.setPen(label.holdsCaret ? current : quiet);
        painter.drawText(QRect(0, label.top, right, _view->lineHeight()), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(label.lineNumber));
    }
}

void LineNumberGutter::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Selects the whole line clicked, with its line break, as editors do.
    const QPoint inView(0, event->position().toPoint().y());
    const LargeTextView::Position at = _view->positionAt(inView);
    const LineIndex &lines = _view->lines();
    const qsizetype line = lines.lineOfRow(at.row);
    const qsizetype first = lines.firstRowOfLine(line);
    const LargeTextView::Position end = line + 1 < lines.lineCount()
                                            ? LargeTextView::Position{lines.firstRowOfLine(line + 1), 0}
                                            : _view->endPosition();
    _view->select({first, 0}, end);
    _view->setFocus(Qt::MouseFocusReason);
    event->accept();
}

void LineNumberGutter::mouseReleaseEvent(QMouseEvent *event) { event->accept(); }

} // namespace corvane

#include "PlistSyntaxHighlighter.h"

#include "LargeTextView.h"
#include "LatestTask.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPointer>
#include <QScrollBar>

#include <cmath>
#include <utility>

namespace corvane {

namespace {

// What follows a row, read only to finish a token the row's end cuts and to
// see whether a string is a key.
constexpr qint64 lookAheadLength = 256;

} // namespace

PlistSyntaxHighlighter::PlistSyntaxHighlighter(LargeTextView *view)
    : QObject(view), _view(view), _colours(view->palette()), _scan(new LatestTask(this)) {
    _view->installEventFilter(this);
    connect(_view, &LargeTextView::textChanged, this, &PlistSyntaxHighlighter::_textChanged);
    // The view may outlive the highlighter (or paint while its children go).
    _view->setSyntaxFormatter([highlighter = QPointer(this)](qsizetype row, const QString &text,
                                                            QList<QTextLayout::FormatRange> &formats) {
        if (highlighter)
            highlighter->formatRow(row, text, formats);
    });
    _textChanged();
}

PlistSyntaxHighlighter::~PlistSyntaxHighlighter() = default;

void PlistSyntaxHighlighter::cancel() { _scan->cancel(); }

void PlistSyntaxHighlighter::_textChanged() {
    cancel();
    _states = {};
    _directScanOffset = 0;
    _directScanState = PlistSyntax::initialState;
    _hasGuessedStates = false;
    const QByteArray &text = _view->utf8Text();
    _language = PlistSyntax::detectLanguage(text);
    if (_language == PlistSyntax::Language::PlainText)
        return;
    // The worker holds its own reference to the text: the view may drop it meanwhile.
    _scan->start(
        [text, language = _language](const CancelToken &token) {
            return SyntaxStateIndex::build(language, text, [&token] { return token.isCanceled(); });
        },
        [this](SyntaxStateIndex states) {
            _states = std::move(states);
            // Rows painted meanwhile were right unless they started past the direct scan.
            if (std::exchange(_hasGuessedStates, false))
                _view->viewport()->update();
            emit stateScanFinished();
        });
}

PlistSyntax::State PlistSyntaxHighlighter::_stateAt(qint64 offset) const {
    const QByteArray &text = _view->utf8Text();
    if (!_states.isEmpty())
        return _states.stateAt(text, offset);
    if (offset > directScanLength) {
        _hasGuessedStates = true;
        return PlistSyntax::initialState;
    }
    // Rows are painted top to bottom: each scan goes on from the last one.
    if (offset < _directScanOffset) {
        _directScanOffset = 0;
        _directScanState = PlistSyntax::initialState;
    }
    _directScanState = PlistSyntax::advance(_language, _directScanState,
                                            QByteArrayView(text).sliced(_directScanOffset, offset - _directScanOffset));
    _directScanOffset = offset;
    return _directScanState;
}

QList<PlistSyntax::Span> PlistSyntaxHighlighter::rowSpans(qsizetype row, const QString &text) const {
    QList<PlistSyntax::Span> spans;
    if (_language == PlistSyntax::Language::PlainText || row < 0 || row >= _view->rowCount())
        return spans;
    const QByteArray &bytes = _view->utf8Text();
    const LineIndex &lines = _view->lines();
    const qint64 end = lines.rowEnd(row);
    const QString lookAhead =
        QString::fromUtf8(QByteArrayView(bytes).sliced(end, std::min<qint64>(lookAheadLength, bytes.size() - end)));
    PlistSyntax::colourRow(_language, _stateAt(lines.rowStart(row)), QString(text + lookAhead), text.size(), spans);
    return spans;
}

std::pair<int, int> PlistSyntaxHighlighter::_columnsOnScreen(const QString &text) const {
    // Where each character would be drawn in a fixed-pitch font, tabs at
    // their stops and wide characters twice as wide; a margin covers the
    // rest (a proportional font, marks that take no room).
    const qreal width = std::max<qreal>(QFontMetricsF(_view->font()).horizontalAdvance(QLatin1Char('M')), 1);
    const qreal tab = std::max<qreal>(_view->tabStopDistance(), width);
    const qreal left = _view->horizontalScrollBar()->value();
    const qreal right = left + _view->viewport()->width();
    constexpr int margin = 32;
    int first = -1;
    qreal x = 0;
    for (int column = 0; column < text.size(); ++column) {
        const char16_t unit = text[column].unicode();
        const qreal next = unit == u'\t' ? (std::floor(x / tab) + 1) * tab : x + (unit >= 0x1100 ? 2 * width : width);
        if (first < 0 && next >= left)
            first = column;
        if (x > right)
            return {std::max(0, first - margin), column + margin};
        x = next;
    }
    return {std::max(0, (first < 0 ? int(text.size()) : first) - margin), int(text.size())};
}

void PlistSyntaxHighlighter::formatRow(qsizetype row, const QString &text,
                                       QList<QTextLayout::FormatRange> &formats) const {
    // A long row (a minified JSON line is cut into rows of 8 KB) holds
    // thousands of tokens, and each range splits the row's layout: only the
    // ranges that can be on screen are given.
    std::pair<int, int> columns{0, INT_MAX};
    // A wrapped row shows all of itself, across lines.
    if (text.size() > longRowLength && !_view->wrapsLines())
        columns = _columnsOnScreen(text);
    for (const PlistSyntax::Span &span : rowSpans(row, text))
        if (span.start + span.length > columns.first && span.start < columns.second)
            formats.append({span.start, span.length, _colours.format(span.kind)});
}

bool PlistSyntaxHighlighter::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _view &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)) {
        _colours = SyntaxPalette(_view->palette());
        _view->viewport()->update();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace corvane

#include "PlistSyntaxHighlighter.h"

#include "LargeTextView.h"

#include <QEvent>
#include <QFutureWatcher>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

namespace corvane {

namespace {

// What follows a row, read only to finish a token the row's end cuts and to
// see whether a string is a key.
constexpr qint64 lookAheadLength = 256;

} // namespace

PlistSyntaxHighlighter::PlistSyntaxHighlighter(LargeTextView *view)
    : QObject(view), _view(view), _colours(view->palette()) {
    _view->installEventFilter(this);
    connect(_view, &LargeTextView::textChanged, this, &PlistSyntaxHighlighter::_textChanged);
    _view->setSyntaxFormatter([this](qsizetype row, const QString &text, QList<QTextLayout::FormatRange> &formats) {
        formatRow(row, text, formats);
    });
    _textChanged();
}

PlistSyntaxHighlighter::~PlistSyntaxHighlighter() { cancel(); }

void PlistSyntaxHighlighter::cancel() {
    if (!_scan)
        return;
    _scan->disconnect(this);
    _scan->cancel();
    // The worker looks at the flag every megabyte, so this wait is short; it
    // keeps a scan from outliving the highlighter.
    _scan->waitForFinished();
    _scan->deleteLater();
    _scan = nullptr;
}

void PlistSyntaxHighlighter::_textChanged() {
    cancel();
    _states = {};
    const QByteArray &text = _view->utf8Text();
    _language = PlistSyntax::detectLanguage(text);
    if (_language == PlistSyntax::Language::PlainText)
        return;
    // The worker holds its own reference to the text: the view may drop it meanwhile.
    _scan = new QFutureWatcher<SyntaxStateIndex>(this);
    connect(_scan, &QFutureWatcherBase::finished, this, [this] {
        QFuture<SyntaxStateIndex> future = _scan->future();
        _scan->deleteLater();
        _scan = nullptr;
        if (future.resultCount() == 0)
            return;
        _states = future.takeResult();
        _view->viewport()->update();
        emit stateScanFinished();
    });
    _scan->setFuture(QtConcurrent::run([text, language = _language](QPromise<SyntaxStateIndex> &promise) {
        SyntaxStateIndex states =
            SyntaxStateIndex::build(language, text, [&promise] { return promise.isCanceled(); });
        if (!promise.isCanceled())
            promise.addResult(std::move(states));
    }));
}

PlistSyntax::State PlistSyntaxHighlighter::_stateAt(qint64 offset) const {
    const QByteArray &text = _view->utf8Text();
    if (!_states.isEmpty())
        return _states.stateAt(text, offset);
    if (offset <= directScanLength)
        return PlistSyntax::advance(_language, PlistSyntax::initialState, QByteArrayView(text).first(offset));
    return PlistSyntax::initialState;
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

void PlistSyntaxHighlighter::formatRow(qsizetype row, const QString &text,
                                       QList<QTextLayout::FormatRange> &formats) const {
    for (const PlistSyntax::Span &span : rowSpans(row, text))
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

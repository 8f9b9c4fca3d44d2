#include "TextSearch.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

namespace corvane {

namespace {

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

} // namespace

TextSearch::TextSearch(QObject *parent) : QObject(parent) {}

TextSearch::~TextSearch() { cancel(); }

std::vector<qint64> TextSearch::findAll(QByteArrayView utf8Text, QStringView needle,
                                        Qt::CaseSensitivity caseSensitivity, qsizetype chunkSize,
                                        const std::function<bool()> &isCanceled) {
    std::vector<qint64> matches;
    if (needle.isEmpty())
        return matches;
    chunkSize = std::max<qsizetype>(chunkSize, 1);
    // The end of the previous chunk a match may start in and run past: one
    // unit shorter than the needle, so that no match is found twice.
    QString window;
    qint64 windowStart = 0;
    qsizetype chunkStart = 0;
    while (chunkStart < utf8Text.size()) {
        if (isCanceled && isCanceled())
            return {};
        qsizetype chunkEnd = std::min(utf8Text.size(), chunkStart + chunkSize);
        while (chunkEnd < utf8Text.size() && isContinuationByte(utf8Text[chunkEnd]))
            ++chunkEnd;
        window += QString::fromUtf8(utf8Text.sliced(chunkStart, chunkEnd - chunkStart));
        for (qsizetype found = window.indexOf(needle, 0, caseSensitivity); found >= 0;
             found = window.indexOf(needle, found + 1, caseSensitivity))
            matches.push_back(windowStart + found);
        const qsizetype kept = std::min(window.size(), needle.size() - 1);
        windowStart += window.size() - kept;
        window.remove(0, window.size() - kept);
        chunkStart = chunkEnd;
    }
    return matches;
}

void TextSearch::start(const QByteArray &utf8Text, const QString &needle, Qt::CaseSensitivity caseSensitivity) {
    cancel();
    _matches.clear();
    _needleLength = 0;
    _isRunning = true;
    _pendingNeedleLength = needle.size();
    // A watcher per search: a cancelled search's late result reaches no one.
    _watcher = new QFutureWatcher<std::vector<qint64>>(this);
    connect(_watcher, &QFutureWatcherBase::finished, this, &TextSearch::_takeResult);
    _watcher->setFuture(QtConcurrent::run([utf8Text, needle, caseSensitivity](QPromise<std::vector<qint64>> &promise) {
        std::vector<qint64> matches =
            findAll(utf8Text, needle, caseSensitivity, defaultChunkSize, [&promise] { return promise.isCanceled(); });
        if (!promise.isCanceled())
            promise.addResult(std::move(matches));
    }));
}

void TextSearch::cancel() {
    if (!_watcher)
        return;
    _watcher->disconnect(this);
    _watcher->cancel();
    // The worker looks at the flag between chunks, so this wait is short; it
    // keeps a search from outliving its owner.
    _watcher->waitForFinished();
    _watcher->deleteLater();
    _watcher = nullptr;
    _isRunning = false;
}

void TextSearch::_takeResult() {
    QFuture<std::vector<qint64>> future = _watcher->future();
    _watcher->deleteLater();
    _watcher = nullptr;
    _isRunning = false;
    if (future.resultCount() == 0)
        return;
    _matches = future.takeResult();
    _needleLength = _pendingNeedleLength;
    emit finished();
}

} // namespace corvane

#pragma once

#include <QByteArray>
#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace corvane {

// Finds every occurrence of a string in a UTF-8 text, on a worker thread. The
// text is decoded a chunk at a time and searched as UTF-16 with Qt's string
// comparison, so that matching without case folds non-ASCII letters ("É" finds
// "é") and each match is a UTF-16 offset in the whole text, the offsets
// LargeTextView's positions are made from. Matches may overlap ("aa" is found
// twice in "aaa"). Starting a search cancels the one running.
class TextSearch : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype defaultChunkSize = 1 << 20;

    explicit TextSearch(QObject *parent = nullptr);
    ~TextSearch() override;

    // The search itself, on the calling thread: the UTF-16 offsets where the
    // needle starts, in order. The text is decoded in chunks of about
    // chunkSize bytes (cut before a character's first byte); isCanceled is
    // asked between chunks and an empty list is returned once it says yes.
    static std::vector<qint64> findAll(QByteArrayView utf8Text, QStringView needle, Qt::CaseSensitivity caseSensitivity,
                                       qsizetype chunkSize = defaultChunkSize,
                                       const std::function<bool()> &isCanceled = {});

    // Starts searching in the background; the text is shared, not copied.
    void start(const QByteArray &utf8Text, const QString &needle, Qt::CaseSensitivity caseSensitivity);
    void cancel();
    bool isRunning() const { return _isRunning; }

    // The last finished search's needle length and matches.
    qsizetype needleLength() const { return _needleLength; }
    const std::vector<qint64> &matches() const { return _matches; }

signals:
    void finished();

private:
    void _takeResult();

    QFutureWatcher<std::vector<qint64>> *_watcher = nullptr;
    qsizetype _needleLength = 0;
    qsizetype _pendingNeedleLength = 0;
    std::vector<qint64> _matches;
    bool _isRunning = false;
};

} // namespace corvane

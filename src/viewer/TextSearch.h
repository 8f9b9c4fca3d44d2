#pragma once

#include "LatestTask.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace corvane {

// Finds a string in a UTF-8 text, on a worker thread. The text is decoded a
// block at a time and searched as UTF-16 with Qt's string comparison, so that
// matching without case folds non-ASCII letters ("É" finds "é") and each
// match is a UTF-16 offset in the whole text, the offsets LargeTextView's
// positions are made from. Matches may overlap ("aa" is found twice in "aaa").
//
// The search keeps no list of matches: it counts them per block of the text
// (a few bytes for every blockSize bytes, however many matches there are) and
// finds a match again when it is asked for: the n-th for next and previous,
// those on a row for its highlight. A match belongs to the block it starts in.
// Starting a search cancels the one running (LatestTask).
class TextSearch : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype defaultBlockSize = 64 * 1024;

    // A block of the text: where it starts, and how many matches start before it.
    struct Block {
        qint64 byteStart = 0;
        qint64 utf16Start = 0;
        qint64 matchesBefore = 0;
    };
    struct Counts {
        std::vector<Block> blocks;
        qint64 total = 0;
    };

    explicit TextSearch(QObject *parent = nullptr);
    ~TextSearch() override;

    // Counts on the calling thread: the text is cut into blocks of about
    // blockSize bytes (before a character's first byte). isCanceled is asked
    // before each block; empty counts are returned once it says yes.
    static Counts countAll(QByteArrayView utf8Text, QStringView needle, Qt::CaseSensitivity caseSensitivity,
                           qsizetype blockSize = defaultBlockSize, const std::function<bool()> &isCanceled = {});
    // Calls found(offset) for each match (as a UTF-16 offset in the text) that
    // starts in the bytes [byteStart, byteEnd), in order; byteStart is a
    // character's first byte, at UTF-16 offset utf16Start. A match may run
    // past byteEnd. found returns false to stop.
    static void forEachMatch(QByteArrayView utf8Text, qint64 byteStart, qint64 utf16Start, qint64 byteEnd,
                             QStringView needle, Qt::CaseSensitivity caseSensitivity,
                             const std::function<bool(qint64 utf16Offset)> &found);
    // Every match, in order, found block by block as above; for small texts and tests.
    static std::vector<qint64> findAll(QByteArrayView utf8Text, QStringView needle, Qt::CaseSensitivity caseSensitivity,
                                       qsizetype blockSize = defaultBlockSize);

    // Starts counting in the background; the text is shared, not copied.
    void start(const QByteArray &utf8Text, const QString &needle, Qt::CaseSensitivity caseSensitivity);
    void cancel();
    bool isRunning() const { return _task->isRunning(); }

    // The last finished search: its needle length, its number of matches, the
    // UTF-16 offset of its match number index (from 0), and the number of the
    // first match that starts at or after an offset (count() if none).
    qsizetype needleLength() const { return _needle.size(); }
    qint64 count() const { return _counts.total; }
    qint64 matchAt(qint64 index) const;
    qint64 indexOfFirstMatchFrom(qint64 utf16Offset) const;
    // Calls found(offset) for each match that overlaps the text between the
    // given bytes (a row's start and end, at UTF-16 offset utf16Start), in order.
    void forEachMatchOverlapping(qint64 byteStart, qint64 utf16Start, qint64 byteEnd,
                                 const std::function<void(qint64 utf16Offset)> &found) const;

    // For tests and benchmarks: the bytes this search keeps for its result,
    // whatever the number of matches.
    qint64 storageBytesForTesting() const { return qint64(_counts.blocks.capacity() * sizeof(Block)); }
    LatestTask *taskForTesting() const { return _task; }

signals:
    void finished();

private:
    // The block an offset falls in.
    std::size_t _blockAtUtf16(qint64 utf16Offset) const;
    qint64 _blockByteEnd(std::size_t block) const;

    LatestTask *_task;
    QByteArray _text;
    QString _needle;
    Qt::CaseSensitivity _caseSensitivity = Qt::CaseSensitive;
    Counts _counts;
};

} // namespace corvane

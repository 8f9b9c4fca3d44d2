#pragma once

#include "plist/Value.h"

#include "LatestTask.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace corvane {

// Where an outline search found its needle, kept as counts: every
// checkpointInterval values of the outline read from top to bottom (a parent
// before its children), the rows that lead to that value from the root and
// how many matches come before it. A match is found again on demand by
// searching on from the checkpoint before it, so what is kept does not grow
// with the number of matches. A match is a list of child rows from the root;
// the matches come in the order of the outline. The tree must outlive the
// matches (it is never changed once read).
class OutlineMatches {
public:
    static constexpr std::size_t checkpointInterval = 4096;

    std::size_t size() const { return _total; }
    bool empty() const { return _total == 0; }
    // The rows that lead to match number `match` (from 0).
    std::vector<std::uint32_t> rowsOf(std::size_t match) const;
    // The first match at or below the row these rows lead to, or after it
    // further down the outline; size() when there is none.
    std::size_t firstFrom(std::span<const std::uint32_t> rows) const;

    // For tests and benchmarks: the bytes kept, whatever the number of matches.
    std::size_t storageBytesForTesting() const {
        return _rows.capacity() * sizeof(std::uint32_t) + _checkpoints.capacity() * sizeof(Checkpoint);
    }

private:
    friend class OutlineSearch;
    struct Checkpoint {
        std::size_t rowsStart;
        std::size_t matchesBefore;
    };
    std::span<const std::uint32_t> _checkpointRows(std::size_t checkpoint) const;

    const plist::Value *_root = nullptr;
    QString _needle;
    Qt::CaseSensitivity _caseSensitivity = Qt::CaseSensitive;
    std::size_t _total = 0;
    // The rows of every checkpoint one after the other, and where each one's begin.
    std::vector<std::uint32_t> _rows;
    std::vector<Checkpoint> _checkpoints;
};

// Finds a text in a value tree, as the outline shows it, on a worker thread:
// in dictionary keys and in the values of strings, numbers, dates, booleans
// and UIDs (PlistOutlineModel::searchableText). The tree itself is searched,
// not the view, so rows never shown are found too. Starting a search cancels
// the one running (LatestTask).
class OutlineSearch : public QObject {
    Q_OBJECT
public:
    explicit OutlineSearch(QObject *parent = nullptr);
    ~OutlineSearch() override;

    // The search itself, on the calling thread. isCanceled is asked now and
    // then, and empty matches are returned once it says yes.
    static OutlineMatches findAll(const plist::Value &root, const QString &needle, Qt::CaseSensitivity caseSensitivity,
                                  const std::function<bool()> &isCanceled = {});

    // Starts searching in the background; the tree is shared, not copied.
    void start(std::shared_ptr<const plist::Value> root, const QString &needle, Qt::CaseSensitivity caseSensitivity);
    void cancel();
    bool isRunning() const { return _task->isRunning(); }

    // The last finished search's matches.
    const OutlineMatches &matches() const { return _matches; }
    LatestTask *taskForTesting() const { return _task; }

signals:
    void finished();

private:
    LatestTask *_task;
    // The tree the matches point into.
    std::shared_ptr<const plist::Value> _root;
    OutlineMatches _matches;
};

} // namespace corvane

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

// Where an outline search found its needle: each match is the list of child
// rows that leads to it from the root, and the matches come in the order of
// the outline read from top to bottom (a parent before its children).
class OutlineMatches {
public:
    std::size_t size() const { return _starts.size(); }
    bool empty() const { return _starts.empty(); }
    std::span<const std::uint32_t> rowsOf(std::size_t match) const;
    void append(std::span<const std::uint32_t> rows);
    // The first match at or below the row these rows lead to, or after it
    // further down the outline; size() when there is none.
    std::size_t firstFrom(std::span<const std::uint32_t> rows) const;

private:
    // The rows of every match one after the other, and where each match's begin.
    std::vector<std::uint32_t> _rows;
    std::vector<std::size_t> _starts;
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

signals:
    void finished();

private:
    LatestTask *_task;
    OutlineMatches _matches;
};

} // namespace corvane

/*
 * Searches a property-list value tree for a text, keeping only sparse checkpoints, and finds each
 * match again on demand. Walker visits values in the outline's pre-order, a parent before its
 * children. findAll walks the whole tree once, counts matches with isMatch, and records the
 * walker's rows and the count so far every checkpointInterval values. rowsOf and firstFrom
 * binary-search those checkpoints and walk on from the nearest one, so each lookup walks at most
 * one interval of values. OutlineSearch runs findAll through LatestTask and keeps the tree alive
 * as long as the matches that point into it.
 */
#include "OutlineSearch.h"

#include "PlistOutlineModel.h"


#include <algorithm>

namespace corvane {

namespace {

// Counts entries as stored, without the model's clamp to int. Scalars and empty containers give 0,
// which is what makes next() step sideways instead of descending.
std::size_t childCount(const plist::Value &value) {
    if (value.isArray())
        return value.array().size();
    if (value.isDictionary())
        return value.dictionary().entries().size();
    return 0;
}

// Visits a tree's values in the outline's order (a parent before its
// children), from the value some rows lead to, or from the root's first child.
class Walker {
public:
    // The rows must lead to a value (or be empty).
    Walker(const plist::Value &root, std::span<const std::uint32_t> rows) {
        // Empty rows start at the root's first child. The root itself is never visited, so it
        // never counts as a match, and a scalar or empty root gives a walker that is already at
        // its end.
        if (rows.empty()) {
            if (childCount(root) > 0) {
                _containers.push_back(&root);
                _rows.push_back(0);
            }
            return;
        }
        const plist::Value *container = &root;
        // Each step records the current container and row, then descends into the value they name.
        // After the loop the walker stands on the value the last row leads to.
        for (std::uint32_t row : rows) {
            _containers.push_back(container);
            _rows.push_back(row);
            container = &value();
        }
    }

    // The walk ends when next() pops the last level, after the last value under the root.
    bool atEnd() const { return _rows.empty(); }
    const std::vector<std::uint32_t> &rows() const { return _rows; }
    const plist::Value &value() const {
        const plist::Value &container = *_containers.back();
        return container.isArray() ? container.array()[_rows.back()]
                                   : container.dictionary().entries()[_rows.back()].second;
    }
    const std::string *key() const {
        const plist::Value &container = *_containers.back();
        return container.isDictionary() ? &container.dictionary().entries()[_rows.back()].first : nullptr;
    }

    // Pre-order step: go into the first child if there is one, otherwise to the next sibling,
    // climbing a level each time a container runs out. Example: at rows {2, 4}, where {2} has 5
    // children, the row becomes 5, that level is popped, and the walker moves to {3}.
    void next() {
        const plist::Value &current = value();
        if (childCount(current) > 0) {
            _containers.push_back(&current);
            _rows.push_back(0);
            return;
        }
        while (!_rows.empty()) {
            if (++_rows.back() < childCount(*_containers.back()))
                return;
            _rows.pop_back();
            _containers.pop_back();
        }
    }

private:
    std::vector<const plist::Value *> _containers;
    std::vector<std::uint32_t> _rows;
};

// A row matches by its key or by its value's text as the outline shows it.
bool isMatch(const Walker &at, const QString &needle, Qt::CaseSensitivity caseSensitivity) {
    // Only a dictionary entry has a key, so array positions shown in the key column are never
    // searched.
    if (const std::string *key = at.key();
        key && QString::fromUtf8(key->data(), qsizetype(key->size())).contains(needle, caseSensitivity))
        return true;
    // Data, arrays and dictionaries have no searchable text, so they match only through their key.
    const std::optional<QString> text = PlistOutlineModel::searchableText(at.value());
    return text && text->contains(needle, caseSensitivity);
}

// Example: {1} comes before {1, 0}, which comes before {2}, which is exactly Walker's order.
bool rowsBefore(std::span<const std::uint32_t> left, std::span<const std::uint32_t> right) {
    // The outline's order is the order of the row lists compared element by
    // element, a list before the longer ones it begins.
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

} // namespace

// A checkpoint's rows run from its rowsStart to the next checkpoint's rowsStart, or to the end of
// _rows for the last one.
std::span<const std::uint32_t> OutlineMatches::_checkpointRows(std::size_t checkpoint) const {
    const std::size_t start = _checkpoints[checkpoint].rowsStart;
    const std::size_t end = checkpoint + 1 < _checkpoints.size() ? _checkpoints[checkpoint + 1].rowsStart : _rows.size();
    return std::span<const std::uint32_t>(_rows).subspan(start, end - start);
}

std::vector<std::uint32_t> OutlineMatches::rowsOf(std::size_t match) const {
    // An index past the end, or any index when there are no matches, gives empty rows.
    if (match >= _total)
        return {};
    // The last checkpoint with no more than `match` matches before it.
    const auto after = std::upper_bound(_checkpoints.begin(), _checkpoints.end(), match,
                                        [](std::size_t wanted, const Checkpoint &at) { return wanted < at.matchesBefore; });
    // The first checkpoint always has 0 matches before it, so `after` is never begin() here and
    // subtracting 1 stays in range. Example: with matchesBefore 0, 5, 5 and 12, match 5 picks the
    // third checkpoint, and its walk starts counting at 5.
    const std::size_t checkpoint = std::size_t(after - _checkpoints.begin()) - 1;
    std::size_t index = _checkpoints[checkpoint].matchesBefore;
    for (Walker at(*_root, _checkpointRows(checkpoint)); !at.atEnd(); at.next()) {
        // index++ compares before it counts. The next checkpoint has more than `match` matches
        // before it, so the wanted match is reached within one interval.
        if (isMatch(at, _needle, _caseSensitivity) && index++ == match)
            return at.rows();
    }
    return {};
}

std::size_t OutlineMatches::firstFrom(std::span<const std::uint32_t> rows) const {
    // The last checkpoint at or before the rows.
    std::size_t low = 0, high = _checkpoints.size();
    // Finds the first checkpoint whose rows come after `rows`; low ends as the number of
    // checkpoints at or before them.
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (rowsBefore(rows, _checkpointRows(middle)))
            high = middle;
        else
            low = middle + 1;
    }
    // Only the root's empty rows come before the first checkpoint {0}, and from there every match
    // counts.
    if (low == 0)
        return 0;
    const std::size_t checkpoint = low - 1;
    std::size_t index = _checkpoints[checkpoint].matchesBefore;
    for (Walker at(*_root, _checkpointRows(checkpoint)); !at.atEnd(); at.next()) {
        // Counting stops at the first value at or after `rows`. A match on that very row is
        // therefore the answer, and rows that lead to a container find its first matching
        // descendant.
        if (!rowsBefore(at.rows(), rows))
            return index;
        if (isMatch(at, _needle, _caseSensitivity))
            ++index;
    }
    // Past the last value the count equals size(), meaning there is no match from there on.
    return index;
}

OutlineMatches OutlineSearch::findAll(const plist::Value &root, const QString &needle,
                                      Qt::CaseSensitivity caseSensitivity, const std::function<bool()> &isCanceled) {
    OutlineMatches matches;
    // An empty needle leaves no checkpoints and a null root. size() is 0, and rowsOf and firstFrom
    // return without touching a tree.
    if (needle.isEmpty())
        return matches;
    matches._root = &root;
    matches._needle = needle;
    matches._caseSensitivity = caseSensitivity;
    std::size_t visited = 0;
    for (Walker at(root, {}); !at.atEnd(); at.next(), ++visited) {
        // visited counts from 0, so checkpoints sit at values 0, 4096, 8192 and so on.
        if (visited % OutlineMatches::checkpointInterval == 0) {
            // Asking is not free: once per checkpoint.
            if (isCanceled && isCanceled())
                return {};
            // The checkpoint is recorded before this value is tested, so matchesBefore excludes
            // it, as rowsOf and firstFrom assume.
            matches._checkpoints.push_back({matches._rows.size(), matches._total});
            matches._rows.insert(matches._rows.end(), at.rows().begin(), at.rows().end());
        }
        if (isMatch(at, needle, caseSensitivity))
            ++matches._total;
    }
    // Drops the spare capacity from growth, which storageBytesForTesting would otherwise count.
    matches._rows.shrink_to_fit();
    matches._checkpoints.shrink_to_fit();
    return matches;
}

OutlineSearch::OutlineSearch(QObject *parent) : QObject(parent), _task(new LatestTask(this)) {}

OutlineSearch::~OutlineSearch() = default;

void OutlineSearch::start(std::shared_ptr<const plist::Value> root, const QString &needle,
                          Qt::CaseSensitivity caseSensitivity) {
    // The old matches point into the old tree, so they are dropped before that tree's reference is
    // released.
    _matches = {};
    _root.reset();
    // With nothing to search, the running task is canceled and finished is not emitted, so
    // matches() stays empty.
    if (!root || needle.isEmpty()) {
        _task->cancel();
        return;
    }
    // The worker shares the tree, so it may outlive the outline.
    _task->start(
        [root, needle, caseSensitivity](const CancelToken &token) {
            return findAll(*root, needle, caseSensitivity, [&token] { return token.isCanceled(); });
        },
        [this, root](OutlineMatches matches) {
            // Storing the tree beside the matches keeps their raw root pointer valid until the
            // next start.
            _root = root;
            _matches = std::move(matches);
            emit finished();
        });
}

void OutlineSearch::cancel() { _task->cancel(); }

} // namespace corvane

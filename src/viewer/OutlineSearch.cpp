#include "OutlineSearch.h"

#include "PlistOutlineModel.h"


#include <algorithm>

namespace corvane {

std::span<const std::uint32_t> OutlineMatches::rowsOf(std::size_t match) const {
    const std::size_t end = match + 1 < _starts.size() ? _starts[match + 1] : _rows.size();
    return std::span<const std::uint32_t>(_rows).subspan(_starts[match], end - _starts[match]);
}

void OutlineMatches::append(std::span<const std::uint32_t> rows) {
    _starts.push_back(_rows.size());
    _rows.insert(_rows.end(), rows.begin(), rows.end());
}

std::size_t OutlineMatches::firstFrom(std::span<const std::uint32_t> rows) const {
    // Top-to-bottom order is the order of the row lists compared element by
    // element, a list before the longer ones it begins.
    std::size_t low = 0, high = size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const auto candidate = rowsOf(middle);
        if (std::lexicographical_compare(candidate.begin(), candidate.end(), rows.begin(), rows.end()))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

namespace {

class TreeSearch {
public:
    TreeSearch(const QString &needle, Qt::CaseSensitivity caseSensitivity, const std::function<bool()> &isCanceled)
        : _needle(needle), _caseSensitivity(caseSensitivity), _isCanceled(isCanceled) {}

    // False once cancelled.
    bool visitChildren(const plist::Value &container) {
        if (container.isArray()) {
            const plist::Array &array = container.array();
            for (std::size_t row = 0; row < array.size(); ++row) {
                if (!visit(std::uint32_t(row), nullptr, array[row]))
                    return false;
            }
        } else if (container.isDictionary()) {
            const auto &entries = container.dictionary().entries();
            for (std::size_t row = 0; row < entries.size(); ++row) {
                if (!visit(std::uint32_t(row), &entries[row].first, entries[row].second))
                    return false;
            }
        }
        return true;
    }

    OutlineMatches matches;

private:
    bool visit(std::uint32_t row, const std::string *key, const plist::Value &value) {
        // Every few thousand values: asking is not free.
        if (++_visited % 4096 == 0 && _isCanceled && _isCanceled())
            return false;
        _rows.push_back(row);
        bool found = key && QString::fromUtf8(key->data(), qsizetype(key->size())).contains(_needle, _caseSensitivity);
        if (!found) {
            const std::optional<QString> text = PlistOutlineModel::searchableText(value);
            found = text && text->contains(_needle, _caseSensitivity);
        }
        if (found)
            matches.append(_rows);
        const bool goOn = visitChildren(value);
        _rows.pop_back();
        return goOn;
    }

    const QString &_needle;
    const Qt::CaseSensitivity _caseSensitivity;
    const std::function<bool()> &_isCanceled;
    std::vector<std::uint32_t> _rows;
    std::size_t _visited = 0;
};

} // namespace

OutlineSearch::OutlineSearch(QObject *parent) : QObject(parent), _task(new LatestTask(this)) {}

OutlineSearch::~OutlineSearch() = default;

OutlineMatches OutlineSearch::findAll(const plist::Value &root, const QString &needle,
                                      Qt::CaseSensitivity caseSensitivity, const std::function<bool()> &isCanceled) {
    if (needle.isEmpty())
        return {};
    TreeSearch search(needle, caseSensitivity, isCanceled);
    if (!search.visitChildren(root))
        return {};
    return std::move(search.matches);
}

void OutlineSearch::start(std::shared_ptr<const plist::Value> root, const QString &needle,
                          Qt::CaseSensitivity caseSensitivity) {
    _matches = {};
    if (!root || needle.isEmpty()) {
        _task->cancel();
        return;
    }
    // The worker shares the tree, so it may outlive the outline.
    _task->start(
        [root = std::move(root), needle, caseSensitivity](const CancelToken &token) {
            return findAll(*root, needle, caseSensitivity, [&token] { return token.isCanceled(); });
        },
        [this](OutlineMatches matches) {
            _matches = std::move(matches);
            emit finished();
        });
}

void OutlineSearch::cancel() { _task->cancel(); }

} // namespace corvane

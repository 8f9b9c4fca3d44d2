// Work on a run's items spread over several threads, with every item's
// result handed on in item order: as soon as an item and all items before
// it are done, whichever thread finished the last of them hands them on. So
// the run's status updates and its lists of results come in the order of
// its items, however the work was divided.
#pragma once

#include <QList>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace corvane::ItemOrderedWork {

// The items (indices, ascending) that one piece of work handles together,
// one after another.
using Unit = QList<qsizetype>;

// Does every unit with `work` (which returns one Result per item of the
// unit, in its order) on up to `threads` threads, the calling one among
// them, and calls `handOn` once per item in item order, never from two
// threads at once. Returns when every item has been handed on. Every item in
// [0, itemCount) must belong to exactly one unit; units are started in
// their order. `work` and `handOn` must not throw: an exception cannot cross
// a helper thread. (Out of memory for a helper, fewer threads do the work.)
template <typename Result>
void run(qsizetype itemCount, const QList<Unit> &units, int threads,
         const std::function<QList<Result>(const Unit &)> &work,
         const std::function<void(qsizetype item, Result &&result)> &handOn)
{
    std::vector<std::optional<Result>> results(static_cast<std::size_t>(itemCount));
    std::mutex handing;
    qsizetype nextToHandOn = 0;
    std::atomic<qsizetype> nextUnit = 0;

    const auto worker = [&] {
        for (qsizetype u = nextUnit++; u < units.size(); u = nextUnit++) {
            const Unit &unit = units.at(u);
            QList<Result> done = work(unit);
            Q_ASSERT(done.size() == unit.size());
            const std::lock_guard lock(handing);
            for (qsizetype i = 0; i < unit.size(); ++i)
                results[static_cast<std::size_t>(unit.at(i))] = std::move(done[i]);
            for (; nextToHandOn < itemCount && results[static_cast<std::size_t>(nextToHandOn)]; ++nextToHandOn) {
                std::optional<Result> &result = results[static_cast<std::size_t>(nextToHandOn)];
                handOn(nextToHandOn, std::move(*result));
                result.reset();
            }
        }
    };

    std::vector<std::unique_ptr<QThread>> helpers;
    const qsizetype helperCount = std::min<qsizetype>(std::max(threads, 1) - 1, units.size() - 1);
    try {
        helpers.reserve(std::size_t(std::max<qsizetype>(helperCount, 0)));
        for (qsizetype i = 0; i < helperCount; ++i) {
            std::unique_ptr<QThread> helper(QThread::create(worker));
            helper->setObjectName(QStringLiteral("com.corvane.itemqueue"));
            helper->start();
            helpers.push_back(std::move(helper));
        }
    } catch (const std::bad_alloc &) {
        // Fewer helpers, then: the ones started and this thread do the work.
    }
    worker();
    for (const auto &helper : helpers)
        helper->wait();
    Q_ASSERT(nextToHandOn == itemCount);
}

}  // namespace corvane::ItemOrderedWork

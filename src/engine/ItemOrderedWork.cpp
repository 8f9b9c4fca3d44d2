/*
 * Spreads conversion units over threads while handing results on strictly in item order. Each
 * thread takes the next unit from an atomic counter and converts it without the lock. It then
 * stores the unit's results under the mutex and hands on the longest run of finished items from
 * nextToHandOn. The calling thread works too, and the helpers are joined before returning.
 */
#include "engine/ItemOrderedWork.h"

#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace corvane::ItemOrderedWork {

void run(qsizetype itemCount, const QList<Unit> &units, int threads,
         const std::function<QList<PlistFileConversionResult>(const Unit &)> &convert,
         const std::function<void(qsizetype item, const PlistFileConversionResult &result)> &handOn)
{
    std::vector<std::optional<PlistFileConversionResult>> results(static_cast<std::size_t>(itemCount));
    std::mutex handing;
    qsizetype nextToHandOn = 0;
    std::atomic<qsizetype> nextUnit = 0;

    const auto work = [&] {
        // The atomic post-increment gives each unit index to exactly one thread; a thread stops at
        // the first index past the end.
        for (qsizetype u = nextUnit++; u < units.size(); u = nextUnit++) {
            const Unit &unit = units.at(u);
            QList<PlistFileConversionResult> converted = convert(unit);
            Q_ASSERT(converted.size() == unit.size());
            const std::lock_guard lock(handing);
            for (qsizetype i = 0; i < unit.size(); ++i)
                results[static_cast<std::size_t>(unit.at(i))] = std::move(converted[i]);
            // With units {0,1} and {2,3}, if {2,3} ends first nothing goes out. When {0,1} ends,
            // items 0 through 3 go out together from that thread.
            for (; nextToHandOn < itemCount && results[static_cast<std::size_t>(nextToHandOn)]; ++nextToHandOn) {
                auto &result = results[static_cast<std::size_t>(nextToHandOn)];
                handOn(nextToHandOn, *result);
                // Reset once handed on, so a finished result is not held until the whole run ends.
                result.reset();
            }
        }
    };

    std::vector<std::unique_ptr<QThread>> helpers;
    // With threads 4 and two units, min(3, 1) gives one helper. With threads 0 or 1, or a single
    // unit, there are none. With no units the count is -1 and the loop does nothing.
    const qsizetype helperCount = std::min<qsizetype>(std::max(threads, 1) - 1, units.size() - 1);
    for (qsizetype i = 0; i < helperCount; ++i) {
        helpers.emplace_back(QThread::create(work));
        helpers.back()->setObjectName(QStringLiteral("com.corvane.convertqueue"));
        helpers.back()->start();
    }
    work();
    for (const auto &helper : helpers)
        helper->wait();
    Q_ASSERT(nextToHandOn == itemCount);
}

}  // namespace corvane::ItemOrderedWork

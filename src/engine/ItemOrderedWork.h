// A run's conversions spread over several threads, with every item's result
// handed on in item order: as soon as an item and all items before it are
// done, whichever thread finished the last of them hands them on. So the
// run's status updates and its lists of results come in the order of its
// items, however the work was divided.
#pragma once

#include "engine/PlistFileConversionResult.h"

#include <QList>

#include <functional>

namespace corvane::ItemOrderedWork {

// The items (indices, ascending) that one piece of work converts together.
using Unit = QList<qsizetype>;

// Converts every unit with `convert` (which returns one result per item of
// the unit, in its order) on up to `threads` threads, the calling one among
// them, and calls `handOn` once per item in item order, never from two
// threads at once. Returns when every item has been handed on. Every item in
// [0, itemCount) must belong to exactly one unit; units are started in
// their order.
void run(qsizetype itemCount, const QList<Unit> &units, int threads,
         const std::function<QList<PlistFileConversionResult>(const Unit &)> &convert,
         const std::function<void(qsizetype item, const PlistFileConversionResult &result)> &handOn);

}  // namespace corvane::ItemOrderedWork

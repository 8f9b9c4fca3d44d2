#pragma once

#include "engine/AvailableMemory.h"
#include "plist/ValueDiff.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace corvane {

// Two property lists and what differs between them. The differences point
// into both trees, which the comparison keeps.
struct Comparison {
    std::shared_ptr<const plist::Value> a;
    std::shared_ptr<const plist::Value> b;
    plist::ValueDiff diff;
};

// Reads what it has to and compares, off the GUI thread.
namespace ValueComparison {

// One side: a file, or the value tree a window already holds (then nothing is read).
struct Side {
    QUrl url;
    std::shared_ptr<const plist::Value> tree;
};

enum class Stage { ReadingA, ReadingB, Comparing };

struct Result {
    // Null when a file could not be read or the comparison was cancelled.
    std::shared_ptr<const Comparison> comparison;
    bool cancelled = false;
    // When a file could not be read: a sentence naming it, and why.
    QString errorDescription;
    QString errorReason;
};

// Safe to call on any thread. `cancelled` is asked between the steps and
// during the comparison; `stage` is told each step as it begins.
Result compare(const Side &a, const Side &b, const std::function<bool()> &cancelled,
               const std::function<void(Stage)> &stage = {},
               qint64 memoryAvailable = AvailableMemory::availableBytes().value_or(-1));

} // namespace ValueComparison

} // namespace corvane

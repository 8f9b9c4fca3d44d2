/*
 * Runs a compare window's job. Each side's tree is either taken as given or read from its local
 * file, and then the two trees are diffed. The stage callback is told before each step, and the
 * cancel callback is asked after each read and inside the diff. A failure or a cancel returns a
 * Result without a comparison; only a finished diff fills it in.
 */
#include "ValueComparison.h"

#include "PlistOutlineReader.h"

#include <QCoreApplication>

namespace corvane::ValueComparison {

namespace {

// The side's tree, read from its file when the side has none yet.
std::shared_ptr<const plist::Value> treeOf(const Side &side, qint64 memoryAvailable, Result &result) {
    // A tree the side already holds is used as is, with no reading and no memory limit.
    if (side.tree)
        return side.tree;
    // A URL that is not a local file is refused before any reading, and the message goes into the
    // caller's result.
    if (!side.url.isLocalFile()) {
        result.errorDescription = QCoreApplication::translate("ValueComparison", "“%1” couldn’t be opened.")
                                      .arg(side.url.toDisplayString(QUrl::PreferLocalFile));
        result.errorReason = QCoreApplication::translate("ValueComparison", "Only local files can be compared.");
        return nullptr;
    }
    PlistOutlineReader::Result read = PlistOutlineReader::readFileAtPath(side.url.toLocalFile(), memoryAvailable);
    // The reader's own messages are passed on, and the null root makes compare stop.
    if (!read.root) {
        result.errorDescription = read.errorDescription;
        result.errorReason = read.errorReason;
    }
    return read.root;
}

} // namespace

Result compare(const Side &a, const Side &b, const std::function<bool()> &cancelled,
               const std::function<void(Stage)> &stage, qint64 memoryAvailable) {
    Result result;
    const auto tell = [&stage](Stage now) {
        if (stage)
            stage(now);
    };
    // The cancel is recorded in the result so the caller can tell a cancel from a read failure.
    const auto stop = [&] {
        result.cancelled = cancelled && cancelled();
        return result.cancelled;
    };
    tell(Stage::ReadingA);
    auto comparison = std::make_shared<Comparison>();
    comparison->a = treeOf(a, memoryAvailable, result);
    // A cancel during A's read is noticed only after it ends; B is then never read.
    if (!comparison->a || stop())
        return result;
    tell(Stage::ReadingB);
    comparison->b = treeOf(b, memoryAvailable, result);
    if (!comparison->b || stop())
        return result;
    tell(Stage::Comparing);
    plist::ValueDiffOptions options;
    // The same callback goes into the diff, so a long comparison can stop midway.
    options.cancelled = cancelled;
    comparison->diff = plist::compareValues(*comparison->a, *comparison->b, options);
    if (comparison->diff.cancelled) {
        result.cancelled = true;
        return result;
    }
    // The comparison, which owns both trees, is handed over only on success.
    result.comparison = std::move(comparison);
    return result;
}

} // namespace corvane::ValueComparison

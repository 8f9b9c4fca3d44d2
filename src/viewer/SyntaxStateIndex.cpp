/*
 * Keeps the scanner's state at every interval-th byte of a UTF-8 text, so the state at any offset
 * costs a scan of at most one interval from the checkpoint below it. build fills the checkpoints
 * in one pass and returns an empty index when cancelled; stateAt must be given the text the index
 * was built from.
 */
#include "SyntaxStateIndex.h"

#include <algorithm>

namespace corvane {

SyntaxStateIndex SyntaxStateIndex::build(PlistSyntax::Language language, QByteArrayView utf8,
                                         const std::function<bool()> &isCanceled, qsizetype interval) {
    SyntaxStateIndex index;
    index._language = language;
    // An interval of zero or less becomes 1, so the divisions below never divide by zero.
    index._interval = std::max<qsizetype>(interval, 1);
    index._states.reserve(std::size_t(utf8.size() / index._interval + 1));
    // Cancellation is looked at about every megabyte.
    const qsizetype intervalsBetweenChecks = std::max<qsizetype>((qsizetype(1) << 20) / index._interval, 1);
    PlistSyntax::State state = PlistSyntax::initialState;
    for (qsizetype start = 0, count = 0;; start += index._interval, ++count) {
        if (isCanceled && count % intervalsBetweenChecks == 0 && isCanceled())
            return {};
        // Checkpoint k holds the state at byte k × interval. With 10 bytes and interval 4, states
        // are pushed at 0, 4 and 8, and then a last one after byte 10 before the loop breaks.
        index._states.push_back(state);
        if (start >= utf8.size())
            break;
        state = PlistSyntax::advance(language, state,
                                     utf8.sliced(start, std::min(index._interval, utf8.size() - start)));
    }
    return index;
}

PlistSyntax::State SyntaxStateIndex::stateAt(QByteArrayView utf8, qint64 offset) const {
    if (_states.empty())
        return PlistSyntax::initialState;
    offset = std::clamp<qint64>(offset, 0, utf8.size());
    // An offset at the text's end can map past the last checkpoint, so it is held to the last one.
    const std::size_t checkpoint = std::min(std::size_t(offset / _interval), _states.size() - 1);
    const qint64 from = qint64(checkpoint) * _interval;
    return PlistSyntax::advance(_language, _states[checkpoint], utf8.sliced(from, std::min(offset, utf8.size()) - from));
}

} // namespace corvane

#pragma once

#include "PlistSyntax.h"

#include <functional>
#include <vector>

namespace corvane {

// The syntax scanner's state at every `interval` bytes of a UTF-8 text, so
// that the state at any offset (the start of a row about to be painted) is at
// most interval - 1 bytes of scanning away. Built once per text, in the
// background: one byte per interval, not per row, and it needs nothing but the
// text, so it is exact wherever rows start (after a line break or where a long
// line is cut) and shares nothing with the view's line index.
class SyntaxStateIndex {
public:
    static constexpr qsizetype defaultInterval = 256;

    SyntaxStateIndex() = default;

    // Scans the whole text. isCanceled is asked every megabyte; once it says
    // yes the scan stops and the index returned is empty.
    static SyntaxStateIndex build(PlistSyntax::Language language, QByteArrayView utf8,
                                  const std::function<bool()> &isCanceled = {},
                                  qsizetype interval = defaultInterval);

    bool isEmpty() const { return _states.empty(); }
    PlistSyntax::Language language() const { return _language; }
    // The state at a byte offset of the text the index was built from.
    PlistSyntax::State stateAt(QByteArrayView utf8, qint64 offset) const;

private:
    PlistSyntax::Language _language = PlistSyntax::Language::PlainText;
    qsizetype _interval = defaultInterval;
    // The state at 0, interval, 2 * interval... up to the text's size.
    std::vector<PlistSyntax::State> _states;
};

} // namespace corvane

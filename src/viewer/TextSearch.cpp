/*
 * Counts and finds a UTF-16 needle in UTF-8 text without keeping the matches. countAll cuts the
 * text into blocks that each start on a character's first byte, and records for each block its
 * byte start, its UTF-16 start and the number of matches before it. Every scan goes through
 * searchBytes, which decodes a byte range plus enough following bytes for a match to run over, so
 * the offsets it reports are UTF-16 positions in the whole text. matchAt, indexOfFirstMatchFrom
 * and forEachMatchOverlapping rescan one block of the text, needle and case sensitivity that were
 * stored when the background count finished.
 */
#include "TextSearch.h"

#include <algorithm>

namespace corvane {

namespace {

// A continuation byte has the bit pattern 10xxxxxx; any other byte starts a character.
bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The UTF-16 length of valid UTF-8: a unit for each character, two for one
// of four bytes.
qint64 utf16Length(QByteArrayView utf8) {
    qint64 length = 0;
    // Each byte that starts a character adds one unit, and a lead byte of 0xF0 or more adds a
    // second for the surrogate pair: é (C3 A9) gives 1, and a four-byte character gives 2.
    for (char byte : utf8) {
        const auto unit = static_cast<unsigned char>(byte);
        length += (unit & 0xC0) != 0x80;
        length += unit >= 0xF0;
    }
    return length;
}

// Steps past at most three continuation bytes in valid UTF-8, so a cut never splits a character;
// it stops at the text's end.
qint64 characterStartAtOrAfter(QByteArrayView text, qint64 offset) {
    while (offset < text.size() && isContinuationByte(text[offset]))
        ++offset;
    return offset;
}

// Searches the bytes [byteStart, byteEnd) and as much after them as a match
// starting inside may run over; returns the UTF-16 length of [byteStart, byteEnd).
qint64 searchBytes(QByteArrayView text, qint64 byteStart, qint64 utf16Start, qint64 byteEnd, QStringView needle,
                   Qt::CaseSensitivity caseSensitivity, const std::function<bool(qint64)> &found) {
    // needle.size() - 1 units take at most three bytes each.
    const qint64 tailEnd =
        characterStartAtOrAfter(text, std::min<qint64>(text.size(), byteEnd + 3 * (needle.size() - 1)));
    // Decoding up to a character's first byte keeps whole characters, so an index into decoded
    // plus utf16Start is an offset in the whole text.
    const QString decoded = QString::fromUtf8(text.sliced(byteStart, tailEnd - byteStart));
    // Takes the tail's units off so length covers [byteStart, byteEnd) alone: for needle "abc" and
    // byteEnd 100 in ASCII text, the tail runs to 106 and its 6 units are subtracted.
    const qint64 length = qint64(decoded.size()) - utf16Length(text.sliced(byteEnd, tailEnd - byteEnd));
    if (needle.isEmpty())
        return length;
    // Matches that start in the tail belong to the next range and end the loop; searching again
    // from at + 1 is what finds overlapping matches.
    for (qsizetype at = decoded.indexOf(needle, 0, caseSensitivity); at >= 0 && at < length;
         at = decoded.indexOf(needle, at + 1, caseSensitivity)) {
        if (!found(utf16Start + at))
            break;
    }
    return length;
}

} // namespace

TextSearch::TextSearch(QObject *parent) : QObject(parent), _task(new LatestTask(this)) {}

TextSearch::~TextSearch() = default;

TextSearch::Counts TextSearch::countAll(QByteArrayView utf8Text, QStringView needle,
                                        Qt::CaseSensitivity caseSensitivity, qsizetype blockSize,
                                        const std::function<bool()> &isCanceled) {
    Counts counts;
    if (needle.isEmpty())
        return counts;
    // A block size below 1 becomes 1, so each pass moves byteStart forward.
    blockSize = std::max<qsizetype>(blockSize, 1);
    // Every block but the last has at least blockSize bytes, so this is enough: 200000 ASCII bytes
    // at 65536 give 4 blocks.
    counts.blocks.reserve(std::size_t(utf8Text.size() / blockSize + 1));
    qint64 byteStart = 0;
    qint64 utf16Start = 0;
    while (byteStart < utf8Text.size()) {
        // A canceled count comes back empty, never partial.
        if (isCanceled && isCanceled())
            return {};
        const qint64 byteEnd =
            characterStartAtOrAfter(utf8Text, std::min<qint64>(utf8Text.size(), byteStart + blockSize));
        // The block is recorded before it is searched, so its matchesBefore is the total of all
        // earlier blocks.
        counts.blocks.push_back({byteStart, utf16Start, counts.total});
        utf16Start += searchBytes(utf8Text, byteStart, utf16Start, byteEnd, needle, caseSensitivity, [&](qint64) {
            ++counts.total;
            return true;
        });
        byteStart = byteEnd;
    }
    return counts;
}

void TextSearch::forEachMatch(QByteArrayView utf8Text, qint64 byteStart, qint64 utf16Start, qint64 byteEnd,
                              QStringView needle, Qt::CaseSensitivity caseSensitivity,
                              const std::function<bool(qint64)> &found) {
    if (needle.isEmpty() || byteStart >= byteEnd)
        return;
    searchBytes(utf8Text, byteStart, utf16Start, byteEnd, needle, caseSensitivity, found);
}

std::vector<qint64> TextSearch::findAll(QByteArrayView utf8Text, QStringView needle,
                                        Qt::CaseSensitivity caseSensitivity, qsizetype blockSize) {
    const Counts counts = countAll(utf8Text, needle, caseSensitivity, blockSize);
    std::vector<qint64> matches;
    for (std::size_t block = 0; block < counts.blocks.size(); ++block) {
        // The last block runs to the text's end, so matches come out in text order.
        const qint64 end = block + 1 < counts.blocks.size() ? counts.blocks[block + 1].byteStart : utf8Text.size();
        forEachMatch(utf8Text, counts.blocks[block].byteStart, counts.blocks[block].utf16Start, end, needle,
                     caseSensitivity, [&](qint64 offset) {
                         matches.push_back(offset);
                         return true;
                     });
    }
    return matches;
}

void TextSearch::start(const QByteArray &utf8Text, const QString &needle, Qt::CaseSensitivity caseSensitivity) {
    // The previous result is cleared at once, so count() is 0 while the new count runs or after an
    // empty needle.
    _counts = {};
    _text = QByteArray();
    _needle.clear();
    if (needle.isEmpty()) {
        _task->cancel();
        return;
    }
    _task->start(
        [utf8Text, needle, caseSensitivity](const CancelToken &token) {
            return countAll(utf8Text, needle, caseSensitivity, defaultBlockSize,
                            [&token] { return token.isCanceled(); });
        },
        [this, utf8Text, needle, caseSensitivity](Counts counts) {
            // The text, needle and case sensitivity are stored only together with the counts,
            // because the lookups rescan them and need the same input the blocks were counted
            // from.
            _counts = std::move(counts);
            // Drops the spare capacity reserved in countAll, which storageBytesForTesting reports.
            _counts.blocks.shrink_to_fit();
            _text = utf8Text;
            _needle = needle;
            _caseSensitivity = caseSensitivity;
            emit finished();
        });
}

void TextSearch::cancel() { _task->cancel(); }

std::size_t TextSearch::_blockAtUtf16(qint64 utf16Offset) const {
    // The first block starting after the offset is found; the one before it holds the offset, and
    // an offset before every block maps to block 0.
    const auto after = std::upper_bound(_counts.blocks.begin(), _counts.blocks.end(), utf16Offset,
                                        [](qint64 offset, const Block &block) { return offset < block.utf16Start; });
    return after == _counts.blocks.begin() ? 0 : std::size_t(after - _counts.blocks.begin() - 1);
}

qint64 TextSearch::_blockByteEnd(std::size_t block) const {
    return block + 1 < _counts.blocks.size() ? _counts.blocks[block + 1].byteStart : _text.size();
}

qint64 TextSearch::matchAt(qint64 index) const {
    if (index < 0 || index >= count())
        return -1;
    // With matchesBefore 0, 5, 5, 9 and index 6, upper_bound stops at the 9, giving block 2 and
    // skip 1, the second match in that block; block 0 always has 0, so after is never the
    // beginning.
    const auto after = std::upper_bound(_counts.blocks.begin(), _counts.blocks.end(), index,
                                        [](qint64 wanted, const Block &block) { return wanted < block.matchesBefore; });
    const std::size_t block = std::size_t(after - _counts.blocks.begin() - 1);
    qint64 skip = index - _counts.blocks[block].matchesBefore;
    qint64 offset = -1;
    forEachMatch(_text, _counts.blocks[block].byteStart, _counts.blocks[block].utf16Start, _blockByteEnd(block),
                 _needle, _caseSensitivity, [&](qint64 found) {
                     if (skip-- > 0)
                         return true;
                     offset = found;
                     return false;
                 });
    return offset;
}

qint64 TextSearch::indexOfFirstMatchFrom(qint64 utf16Offset) const {
    if (_counts.blocks.empty())
        return count();
    const std::size_t block = _blockAtUtf16(utf16Offset);
    // Adds this block's matches that start before the offset; if all of them do, the result equals
    // the next block's matchesBefore, which is still right.
    qint64 index = _counts.blocks[block].matchesBefore;
    forEachMatch(_text, _counts.blocks[block].byteStart, _counts.blocks[block].utf16Start, _blockByteEnd(block),
                 _needle, _caseSensitivity, [&](qint64 found) {
                     if (found >= utf16Offset)
                         return false;
                     ++index;
                     return true;
                 });
    return index;
}

void TextSearch::forEachMatchOverlapping(qint64 byteStart, qint64 utf16Start, qint64 byteEnd,
                                         const std::function<void(qint64)> &found) const {
    if (count() == 0 || byteStart < 0 || byteEnd > _text.size())
        return;
    // A match that overlaps the row may start up to needle.size() - 1 units
    // before it; each unit takes at most three bytes.
    const qint64 reach = 3 * qint64(_needle.size() - 1) + 3;
    // The extra 3 in reach covers this forward step. For needle "abc" in ASCII text, reach is 9,
    // so a row at byte 100 is searched from byte 91.
    const qint64 from = characterStartAtOrAfter(_text, std::max<qint64>(0, byteStart - reach));
    // from's UTF-16 offset is the row's offset minus the units of the bytes stepped back over.
    const qint64 fromUtf16 = utf16Start - utf16Length(QByteArrayView(_text).sliced(from, byteStart - from));
    const qint64 length = _needle.size();
    forEachMatch(_text, from, fromUtf16, std::max(byteEnd, from), _needle, _caseSensitivity, [&](qint64 offset) {
        // A match from before the row counts only if it reaches into it: at 98 it ends at 101 and
        // is reported, at 97 it ends at 100 and is not.
        if (offset + length > utf16Start)
            found(offset);
        return true;
    });
}

} // namespace corvane

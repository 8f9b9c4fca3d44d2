#include "LineIndex.h"

#include <algorithm>

namespace corvane {

namespace {

bool isContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

} // namespace

LineIndex::LineIndex(qsizetype maximumRowLength) : _maximumRowLength(std::max<qsizetype>(maximumRowLength, 4)) {}

qsizetype LineIndex::rowCountBound(QByteArrayView text, qsizetype maximumRowLength) {
    // Counted in blocks of 255 bytes into one byte each, which the compiler
    // turns into wide compares: a text of tens of megabytes takes milliseconds.
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    qsizetype breaks = 0;
    for (qsizetype start = 0; start < text.size(); start += 255) {
        const qsizetype end = std::min<qsizetype>(text.size(), start + 255);
        unsigned char inBlock = 0;
        for (qsizetype i = start; i < end; ++i)
            inBlock += (unsigned char)((bytes[i] == '\n') | (bytes[i] == '\r'));
        breaks += inBlock;
    }
    // Each cut row is at least maximumRowLength bytes long.
    return 1 + breaks + text.size() / std::max<qsizetype>(maximumRowLength, 4);
}

void LineIndex::reserve(qsizetype rows) {
    _rowStarts.reserve(std::size_t(rows));
    _rowUtf16Starts.reserve(std::size_t(rows));
    _breakLengths.reserve(std::size_t(std::max<qsizetype>(rows - 1, 0)));
}

void LineIndex::_endRow(qint64 breakOffset, int breakLength) {
    _longestRow = std::max(_longestRow, breakOffset - _rowStarts.back());
    _breakLengths.push_back((unsigned char)breakLength);
    _rowStarts.push_back(breakOffset + breakLength);
    if (breakLength == 0)
        _continuationRows.push_back(rowCount() - 1);
}

void LineIndex::append(QByteArrayView chunk) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(chunk.data());
    const qsizetype size = chunk.size();
    const qint64 base = _size;
    qint64 utf16 = _utf16Size;
    qsizetype i = 0;
    // A CR that ended the last chunk was taken as a line break of its own; an
    // LF now makes it CR LF, and the next row starts one byte later.
    if (_endsInCarriageReturn && size > 0) {
        _endsInCarriageReturn = false;
        if (bytes[0] == '\n') {
            _breakLengths.back() = 2;
            _rowStarts.back() += 1;
            _rowUtf16Starts.back() += 1;
            utf16 += 1;
            i = 1;
        }
    }
    qint64 rowStart = _rowStarts.back();
    for (; i < size; ++i) {
        const unsigned char byte = bytes[i];
        if (byte == '\n' || byte == '\r') {
            const bool crlf = byte == '\r' && i + 1 < size && bytes[i + 1] == '\n';
            _endRow(base + i, crlf ? 2 : 1);
            if (crlf) {
                ++i;
                ++utf16;
            }
            else if (byte == '\r' && i + 1 == size)
                _endsInCarriageReturn = true;
            ++utf16;
            _rowUtf16Starts.push_back(utf16);
            rowStart = _rowStarts.back();
            continue;
        }
        if (base + i - rowStart >= _maximumRowLength && !isContinuationByte(byte)) {
            _endRow(base + i, 0);
            _rowUtf16Starts.push_back(utf16);
            rowStart = base + i;
        }
        // One UTF-16 unit per character, two for one beyond the BMP (4-byte lead).
        utf16 += (isContinuationByte(byte) ? 0 : 1) + (byte >= 0xF0 ? 1 : 0);
    }
    _size = base + size;
    _utf16Size = utf16;
    _longestRow = std::max(_longestRow, _size - _rowStarts.back());
}

qint64 LineIndex::rowEnd(qsizetype row) const {
    if (row + 1 >= rowCount())
        return _size;
    return _rowStarts[std::size_t(row + 1)] - _breakLengths[std::size_t(row)];
}

qsizetype LineIndex::rowAt(qint64 offset) const {
    const auto next = std::upper_bound(_rowStarts.begin(), _rowStarts.end(), offset);
    return std::max<qsizetype>(qsizetype(next - _rowStarts.begin()) - 1, 0);
}

qsizetype LineIndex::rowAtUtf16(qint64 offset) const {
    const auto next = std::upper_bound(_rowUtf16Starts.begin(), _rowUtf16Starts.end(), offset);
    return std::max<qsizetype>(qsizetype(next - _rowUtf16Starts.begin()) - 1, 0);
}

qsizetype LineIndex::lineOfRow(qsizetype row) const {
    const auto continuations = std::upper_bound(_continuationRows.begin(), _continuationRows.end(), row);
    return row - qsizetype(continuations - _continuationRows.begin());
}

qsizetype LineIndex::firstRowOfLine(qsizetype line) const {
    // The row r with r - (continuation rows up to r) == line and r not a continuation.
    qsizetype low = line;
    qsizetype high = rowCount() - 1;
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (lineOfRow(middle) < line)
            low = middle + 1;
        else
            high = middle;
    }
    return std::clamp<qsizetype>(low, 0, rowCount() - 1);
}

} // namespace corvane

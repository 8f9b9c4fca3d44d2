#pragma once

#include <QByteArrayView>

#include <vector>

namespace corvane {

// Where the rows of a UTF-8 text start, built from the text in consecutive
// chunks (so that it can be built while the text is read, and a line break
// split between two chunks still counts once). Lines end at LF, CR LF or CR.
// A line longer than maximumRowLength bytes is cut into rows of that length
// (at a character's first byte), so that no row costs more than a screen's
// worth of layout; rows after such a cut belong to the same line.
//
// Each row also knows its start in UTF-16 units, the offsets Qt's text and
// accessibility interfaces count in.
class LineIndex {
public:
    static constexpr qsizetype defaultMaximumRowLength = 8192;
    // What the index holds for each row: its starts in bytes and in UTF-16
    // units, and the length of its line break. (Room for the rows is reserved
    // ahead, so the lists do not grow by doubling.)
    static constexpr qint64 memoryPerRow = qint64(2 * sizeof(qint64) + sizeof(unsigned char));

    // At least as many rows as a text has: one, one more for each CR and LF
    // (a CR LF counts twice) and for each cut of a long line.
    static qsizetype rowCountBound(QByteArrayView text, qsizetype maximumRowLength = defaultMaximumRowLength);
    // Room for this many rows, so that the lists need not grow (and for a
    // while be held twice) as the text is appended.
    void reserve(qsizetype rows);

    LineIndex() : LineIndex(defaultMaximumRowLength) {}
    explicit LineIndex(qsizetype maximumRowLength);

    // The next chunk of the text.
    void append(QByteArrayView chunk);

    // Rows: at least one, even for an empty text.
    qsizetype rowCount() const { return qsizetype(_rowStarts.size()); }
    qint64 rowStart(qsizetype row) const { return _rowStarts[std::size_t(row)]; }
    // The row's end before its line break.
    qint64 rowEnd(qsizetype row) const;
    // The row holding a byte offset (a line break belongs to the row it ends).
    qsizetype rowAt(qint64 offset) const;

    // Lines as the user counts them, from 0 here (shown from 1).
    qsizetype lineCount() const { return rowCount() - qsizetype(_continuationRows.size()); }
    qsizetype lineOfRow(qsizetype row) const;
    qsizetype firstRowOfLine(qsizetype line) const;

    qint64 textSize() const { return _size; }
    qint64 utf16Size() const { return _utf16Size; }
    qint64 rowUtf16Start(qsizetype row) const { return _rowUtf16Starts[std::size_t(row)]; }
    // The row holding a UTF-16 offset.
    qsizetype rowAtUtf16(qint64 offset) const;
    // The longest row's length in bytes, for the width of the scrolled area.
    qint64 longestRowLength() const { return _longestRow; }

private:
    void _endRow(qint64 breakOffset, int breakLength);

    qsizetype _maximumRowLength;
    std::vector<qint64> _rowStarts{0};
    std::vector<qint64> _rowUtf16Starts{0};
    // The length of the break ending each row but the last: 0 where a long
    // line was cut, else 1 or 2.
    std::vector<unsigned char> _breakLengths;
    // Rows that continue a long line, in order.
    std::vector<qsizetype> _continuationRows;
    qint64 _size = 0;
    qint64 _utf16Size = 0;
    qint64 _longestRow = 0;
    bool _endsInCarriageReturn = false;
};

} // namespace corvane

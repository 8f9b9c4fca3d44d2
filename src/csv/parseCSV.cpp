// The heart of CSVParser: one pass over the source that splits it into rows
// and cells.
//
// The scanner keeps its place across reads: an unfinished cell stays in the
// buffer and the scan resumes where it stopped, so every byte is examined once
// however the source is split into reads, and the results do not depend on
// bufferSize. Rows are defined over the whole byte stream:
// - the delimiter, when none is set, is the first ",", ";", tab or "|" of the
//   data (after a byte-order mark) before its first zero byte; with none, zero
//   bytes separate cells;
// - rows end at CR or LF; a run of CR and LF bytes is one row break, so blank
//   lines make no rows (except a line break as the very first byte of data
//   without a byte-order mark, which gives a row holding one empty cell);
// - a cell that starts with a double quote may hold delimiters and line breaks
//   inside its quotes, and "" in it is one quote; a double quote elsewhere is
//   ordinary text;
// - the line ending of the first row is recorded as that row's line-break byte
//   and, when it is CR or LF and different, the byte after it.
#include "CSVParser.h"

#include "CSVByteSource.h"
#include "CSVCellStringFromBytes.h"
#include "CSVLog.h"
#include "UTF16Transcoder.h"
#include "UTF8StreamCheck.h"
#include "plist/LargeBuffer.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane::csv {

namespace {

constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kLF = 0x0A;
constexpr unsigned char kQuote = 0x22;

bool isLineBreak(unsigned char b) { return b == kCR || b == kLF; }

// A byte block that grows geometrically and reports a failed growth instead of
// throwing, because a failed growth has an in-band outcome.
class ScanBuffer {
public:
    static constexpr std::size_t kSlack = 16;
    ~ScanBuffer() { std::free(bytes_); }
    unsigned char *bytes() { return bytes_; }
    std::size_t capacity() const { return capacity_; }
    // Makes the capacity at least `needed`, keeping the first `keep` bytes.
    bool reserve(std::size_t needed, std::size_t limit) {
        if (needed <= capacity_) return true;
        if (needed > limit) return false;
        std::size_t grown = capacity_ > limit / 2 ? limit : capacity_ * 2;
        if (grown < needed) grown = needed;
        // kSlack more: the scan reads whole blocks past the sentinel.
        auto *moved = static_cast<unsigned char *>(std::realloc(bytes_, grown + kSlack));
        if (!moved) return false;
        bytes_ = moved;
        capacity_ = grown;
        plist::adviseHugePages(bytes_, capacity_);
        return true;
    }

private:
    unsigned char *bytes_ = nullptr;
    std::size_t capacity_ = 0;
};

}  // namespace

class CSVScanner {
public:
    CSVScanner(CSVParser &parser, CSVRows &rows) : parser_(parser), rows_(rows) {}
    CSVRows &run();

private:
    enum class State { InCell, SkippingBreaks, Done };

    enum class ReadResult { Bytes, End, Error, GrowthFailed };
    ReadResult readChunk();
    bool makeRoom(std::size_t extra);     // false on a failed growth
    bool spillCell();
    CSVRows &failGrowth();
    void detectDelimiter();
    void useDelimiter(int delimiter);
    void scan(bool final);
    void endCellAtDelimiter(std::size_t at);
    void endRowAtLineBreak(std::size_t at);
    void endLastRow();
    void appendCell(std::size_t from, std::size_t to);
    void startRow(std::size_t at);
    bool handOverCompletedRows();
    std::size_t skipPlainBytes(const unsigned char *bytes, std::size_t p);

    CSVParser &parser_;
    CSVRows &rows_;
    std::unique_ptr<CSVByteSource> source_;
    std::size_t chunkLength_ = 0;

    ScanBuffer buffer_;
    std::size_t length_ = 0;  // bytes in the buffer; one more byte of room is kept for a sentinel
    std::unique_ptr<UTF16Transcoder> transcoder_;
    std::unique_ptr<unsigned char[]> rawChunk_;  // UTF-16 bytes before transcoding

    bool detecting_ = false;
    std::size_t searchedUpTo_ = 0;
    int delimiter_ = -1;  // -1: none yet (nothing matches)
    bool specialUnquoted_[256] = {};
    bool specialQuoted_[256] = {};
    bool delimiterCandidate_[256] = {};
#if defined(__SSE2__)
    __m128i blockDelimiter_ = _mm_set1_epi8(char(kLF));  // the delimiter in every byte (useDelimiter)
#endif

    bool skippedByteOrderMark_ = false;
    unsigned char byteOrderMarkLastByte_ = 0;

    State state_ = State::InCell;
    std::size_t pos_ = 0;
    std::size_t cellStart_ = 0;
    bool cellStartsRow_ = true;
    bool rowStartsData_ = true;
    bool quoteKnown_ = false;
    bool quoted_ = false;
    bool insideQuotes_ = false;
    // A long cell's scanned bytes move out of the buffer into the rows'
    // block (from spillStart_ on), so the buffer stays one chunk or so long.
    std::size_t spilled_ = 0;
    std::size_t spillStart_ = 0;
    // The OR of the current cell's bytes seen by the unquoted scan loop, with
    // 0x80 set whenever a part of the cell was skipped unseen: when the high
    // bit stays clear, the cell is ASCII and needs no decoding.
    unsigned char cellBits_ = 0;

    bool firstRowPhase_ = true;
    bool awaitingByteAfterFirstBreak_ = false;

    // The input's size as the parse began, and whether the cell text's block
    // has been made larger for text that grows in decoding.
    std::size_t inputHint_ = 0;
    bool grewForDecodedText_ = false;
    void growForDecodedText();

    // UTF-8 input is checked read by read as it arrives (UTF8StreamCheck.h);
    // while all of it is valid, a cell that ends before utf8Settled_ (a
    // place in the buffer) is valid UTF-8 and is not checked again.
    UTF8StreamCheck utf8_;
    bool checkingUTF8_ = false;
    std::size_t utf8Settled_ = 0;
    void checkUTF8(std::size_t from, bool endOfSource);
    bool cellKnownUTF8(std::size_t to) const { return checkingUTF8_ && to < utf8Settled_; }
};

// Checks the bytes from `from` to the end of the buffer as the stream's next.
void CSVScanner::checkUTF8(std::size_t from, bool endOfSource) {
    if (!checkingUTF8_) return;
    utf8_.add(buffer_.bytes() + from, length_ - from);
    if (endOfSource) utf8_.finish();
    if (!utf8_.valid()) {
        checkingUTF8_ = false;  // cells are checked one by one from here on
        return;
    }
    // All settled at the end: the last cell ends at the end of the buffer.
    // Before, the bytes held back may reach back past the buffer's start
    // (the part before was moved out), and then nothing in it is settled.
    const std::size_t held = utf8_.heldBack();
    utf8Settled_ = endOfSource ? length_ + 1 : held < length_ ? length_ - held : 0;
}

// A cell in a single-byte encoding grows: two bytes for an accented letter,
// and the invalid-data mark. Text sized after the input would then be copied
// to a larger block (with fresh pages) late in the parse; one early growth to
// room for three times the input (untouched room costs no memory) does not.
void CSVScanner::growForDecodedText() {
    grewForDecodedText_ = true;
    std::string &text = rows_.cellBuffer();
    const std::size_t extra = std::min<std::size_t>(inputHint_, std::size_t(1) << 30) * 3;
    try {
        text.reserve(text.size() + extra);
    } catch (const std::bad_alloc &) {
        return;  // the text simply grows as it goes
    }
    plist::adviseHugePages(text.data(), text.capacity());
}

bool CSVScanner::spillCell() {
    const std::size_t count = pos_ - cellStart_;
    if (spilled_ + count > parser_.bufferCapacityLimit()) return false;
    std::string &text = rows_.cellBuffer();
    try {
        if (spilled_ == 0) spillStart_ = text.size();
        text.append(reinterpret_cast<const char *>(buffer_.bytes()) + cellStart_, count);
    } catch (const std::bad_alloc &) {
        return false;
    }
    spilled_ += count;
    cellStart_ = pos_;
    return true;
}

bool CSVScanner::makeRoom(std::size_t extra) {
    if (state_ == State::InCell && pos_ - cellStart_ >= chunkLength_ && !spillCell()) return false;
    const std::size_t keepFrom = state_ == State::InCell ? cellStart_ : pos_;
    const std::size_t live = length_ - keepFrom;
    // Slide the live bytes to the front when the consumed ones are at least as
    // many (each byte is moved a bounded number of times), otherwise grow.
    if (keepFrom > 0 && (keepFrom >= live || buffer_.capacity() < length_ + extra + 1)) {
        std::memmove(buffer_.bytes(), buffer_.bytes() + keepFrom, live);
        length_ = live;
        pos_ -= keepFrom;
        cellStart_ -= keepFrom;
        searchedUpTo_ = searchedUpTo_ > keepFrom ? searchedUpTo_ - keepFrom : 0;
        utf8Settled_ = utf8Settled_ > keepFrom ? utf8Settled_ - keepFrom : 0;
    }
    return buffer_.reserve(length_ + extra + 1, parser_.bufferCapacityLimit());
}

CSVScanner::ReadResult CSVScanner::readChunk() {
    if (!transcoder_) {
        if (!makeRoom(chunkLength_)) return ReadResult::GrowthFailed;
        const ssize_t n = source_->read(buffer_.bytes() + length_, chunkLength_);
        if (n < 0) return ReadResult::Error;
        const std::size_t from = length_;
        length_ += static_cast<std::size_t>(n);
        checkUTF8(from, n == 0);
        return n == 0 ? ReadResult::End : ReadResult::Bytes;
    }
    const ssize_t n = source_->read(rawChunk_.get(), chunkLength_);
    if (n < 0) return ReadResult::Error;
    const auto count = static_cast<std::size_t>(n);
    if (!makeRoom(UTF16Transcoder::maximumOutput(count))) return ReadResult::GrowthFailed;
    if (count > 0) {
        length_ += transcoder_->transcode(rawChunk_.get(), count, buffer_.bytes() + length_);
        return ReadResult::Bytes;
    }
    length_ += transcoder_->finish(buffer_.bytes() + length_);
    if (transcoder_->lostData()) parser_.usedLossyConversion_ = true;
    return ReadResult::End;
}

CSVRows &CSVScanner::failGrowth() {
    parser_.rowBufferAllocationFailed_ = true;
    rows_.clear();
    rows_.appendCell(CSVParser::kRowBufferAllocationFailureText);
    rows_.endRow();
    return rows_;
}

// False when the handler ends the parse.
bool CSVScanner::handOverCompletedRows() {
    if (!parser_.completedRowsHandler_ || rows_.empty() || rows_.textBytes() < parser_.completedRowsBatchBytes_)
        return true;
    if (!parser_.completedRowsHandler_(rows_)) return false;
    const std::size_t dropped = rows_.dropCompletedRows();
    if (spilled_ > 0) spillStart_ -= dropped;  // the open cell's spilled text moved down with it
    return true;
}

void CSVScanner::useDelimiter(int delimiter) {
    delimiter_ = delimiter;
    std::memset(specialUnquoted_, 0, sizeof specialUnquoted_);
    specialUnquoted_[kCR] = specialUnquoted_[kLF] = true;
    if (delimiter >= 0) specialUnquoted_[delimiter] = true;
    std::memcpy(specialQuoted_, specialUnquoted_, sizeof specialQuoted_);
    specialQuoted_[kQuote] = true;
#if defined(__SSE2__)
    blockDelimiter_ = _mm_set1_epi8(char(delimiter >= 0 ? delimiter : kLF));
#endif
}

void CSVScanner::detectDelimiter() {
    if (!detecting_) return;
    if (!delimiterCandidate_[0]) {
        for (const unsigned char c : {',', ';', '\t', '|', '\0'}) delimiterCandidate_[c] = true;
    }
    const unsigned char *bytes = buffer_.bytes();
    for (std::size_t i = searchedUpTo_; i < length_; ++i) {
        const unsigned char b = bytes[i];
        if (delimiterCandidate_[b]) {
            detecting_ = false;
            parser_.delimiter_ = b;
            useDelimiter(b);
            if (b != 0 && parser_.verbose_) std::printf("delimiter is %c / %d :-)\n", b, b);
            return;
        }
    }
    searchedUpTo_ = length_;
}

void CSVScanner::appendCell(std::size_t from, std::size_t to) {
    bool quoted = false, lossy = false;
    const std::string_view bytes(reinterpret_cast<const char *>(buffer_.bytes()) + from, to - from);
    // ASCII, or UTF-8 the stream check has seen: valid as it is.
    const bool plainText = ((cellBits_ & 0x80) == 0 || cellKnownUTF8(to)) && spilled_ == 0 && !bytes.empty() &&
                           bytes.front() != '"' && bytes.back() != '\0' && parser_.encoding_ == kUTF8StringEncoding;
    cellBits_ = 0;
    if (plainText) {
        rows_.appendCell(bytes);  // not quoted, no zero bytes at its end
        return;
    }
    if (spilled_ > 0) {
        rows_.cellBuffer().append(bytes);
        CSVCellStringInPlace(rows_.cellBuffer(), spillStart_, parser_.encoding_, quoted, lossy);
        spilled_ = 0;
    } else {
        CSVCellStringFromBytes(bytes, parser_.encoding_, quoted, lossy, rows_.cellBuffer(), cellKnownUTF8(to));
    }
    rows_.closeCell();
    if (quoted) parser_.foundQuotedCell_ = true;
    if (lossy) {
        parser_.usedLossyConversion_ = true;
        if (!grewForDecodedText_ && !parser_.completedRowsHandler_) growForDecodedText();
    }
}

void CSVScanner::startRow(std::size_t at) {
    state_ = State::InCell;
    cellStart_ = pos_ = at;
    cellStartsRow_ = true;
    quoteKnown_ = false;
}

void CSVScanner::endCellAtDelimiter(std::size_t at) {
    if (at == cellStart_ && spilled_ == 0) {
        rows_.appendCell({});
        cellBits_ = 0;
    } else {
        appendCell(cellStart_, at);
    }
    cellStart_ = pos_ = at + 1;
    cellStartsRow_ = false;
    quoteKnown_ = false;
}

void CSVScanner::endRowAtLineBreak(std::size_t at) {
    if (at == cellStart_ && spilled_ == 0) {
        // An empty last cell counts after a delimiter, and for a line break
        // that is the very first byte of the data; otherwise this is a blank line.
        const bool firstByteOfData =
            rowStartsData_ && (!skippedByteOrderMark_ || byteOrderMarkLastByte_ == delimiter_);
        if (!cellStartsRow_ || firstByteOfData) rows_.appendCell({});
        cellBits_ = 0;
    } else {
        appendCell(cellStart_, at);
    }
    const bool completed = rows_.openRowCellCount() > 0;
    if (completed) rows_.endRow();
    if (firstRowPhase_) {
        firstRowPhase_ = false;
        if (completed) {
            parser_.endOfLine_[0] = buffer_.bytes()[at];
            awaitingByteAfterFirstBreak_ = true;
        }
    }
    rowStartsData_ = false;
    state_ = State::SkippingBreaks;
    pos_ = at + 1;
}

void CSVScanner::endLastRow() {
    const bool emptyCell = cellStart_ == length_ && spilled_ == 0;
    if (cellStartsRow_ && emptyCell) return;  // nothing after the mark, or no data
    if (emptyCell) {
        rows_.appendCell({});
        cellBits_ = 0;
    }
    else
        appendCell(cellStart_, length_);
    rows_.endRow();
}

// From p to the first byte special outside quotes (the sentinel at the
// latest), sixteen bytes at a time: most cells are a word or two long. Marks
// the cell as not ASCII when a byte on the way is not.
std::size_t CSVScanner::skipPlainBytes(const unsigned char *bytes, std::size_t p) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8(char(kLF)), cr = _mm_set1_epi8(char(kCR));
    const __m128i delimiter = blockDelimiter_;
    // Outside a quoted cell a quote is plain: look for a line feed twice instead.
    const __m128i quote = quoted_ ? _mm_set1_epi8(char(kQuote)) : lf;
    unsigned high = 0;
    for (;;) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + p));
        const unsigned special = unsigned(_mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, lf), _mm_cmpeq_epi8(block, cr)),
                         _mm_or_si128(_mm_cmpeq_epi8(block, delimiter), _mm_cmpeq_epi8(block, quote)))));
        const unsigned nonAscii = unsigned(_mm_movemask_epi8(block));
        if (special != 0) {
            const int before = std::countr_zero(special);
            high |= nonAscii & ((1u << before) - 1);
            if (high != 0) cellBits_ = 0x80;
            return p + std::size_t(before);
        }
        high |= nonAscii;
        p += 16;
    }
#else
    unsigned char bits = cellBits_;
    const bool *special = quoted_ ? specialQuoted_ : specialUnquoted_;
    while (!special[bytes[p]]) bits |= bytes[p++];
    cellBits_ = bits;
    return p;
#endif
}

void CSVScanner::scan(bool final) {
    unsigned char *bytes = buffer_.bytes();
    bytes[length_] = kLF;  // sentinel: every scan loop stops at the end without a bounds check
    std::memset(bytes + length_ + 1, 0, ScanBuffer::kSlack);  // what the block loop reads past it
    for (;;) {
        if (state_ == State::Done) return;
        if (state_ == State::SkippingBreaks) {
            if (awaitingByteAfterFirstBreak_) {
                if (pos_ < length_) {
                    const unsigned char next = bytes[pos_];
                    if (isLineBreak(next) && next != parser_.endOfLine_[0]) parser_.endOfLine_[1] = next;
                } else if (!final) {
                    return;
                }
                awaitingByteAfterFirstBreak_ = false;
            }
            while (pos_ < length_ && isLineBreak(bytes[pos_])) ++pos_;
            if (pos_ == length_) {
                if (final) state_ = State::Done;
                return;
            }
            startRow(pos_);
        }

        // In a cell.
        if (!quoteKnown_) {
            if (pos_ < length_) {
                quoted_ = bytes[pos_] == kQuote;
            } else if (final) {
                quoted_ = false;
            } else {
                return;
            }
            quoteKnown_ = true;
            insideQuotes_ = false;
        }
        std::size_t p = pos_;
        for (;;) {
            if (insideQuotes_) {
                // Inside quotes only a quote can matter: line breaks and
                // delimiters are content.
                cellBits_ = 0x80;
                const void *quote = std::memchr(bytes + p, kQuote, length_ - p);
                p = quote ? std::size_t(static_cast<const unsigned char *>(quote) - bytes) : length_;
            } else {
                p = skipPlainBytes(bytes, p);
            }
            if (p >= length_) {
                pos_ = length_;
                if (final) {
                    endLastRow();
                    state_ = State::Done;
                }
                return;
            }
            const unsigned char b = bytes[p];
            if (isLineBreak(b)) {
                if (quoted_ && insideQuotes_) {
                    ++p;
                    continue;
                }
                endRowAtLineBreak(p);
                break;
            }
            if (b == kQuote && quoted_) {
                if (p + 1 < length_) {
                    if (bytes[p + 1] == kQuote)
                        p += 2;
                    else {
                        insideQuotes_ = !insideQuotes_;
                        ++p;
                    }
                    continue;
                }
                if (!final) {
                    pos_ = p;  // the byte after this quote decides; wait for it
                    return;
                }
                insideQuotes_ = !insideQuotes_;
                ++p;
                continue;
            }
            // The delimiter.
            if (quoted_ && insideQuotes_) {
                ++p;
                continue;
            }
            endCellAtDelimiter(p);
            break;
        }
    }
}

CSVRows &CSVScanner::run() {
    parser_.foundQuotedCell_ = false;
    parser_.endOfLine_[0] = parser_.endOfLine_[1] = 0;

    chunkLength_ = static_cast<std::size_t>(parser_.bufferSize_ < 2 ? 1 : parser_.bufferSize_ - 1);
    if (parser_.fileMode_)
        source_ = std::make_unique<CSVFileSource>(parser_.fileHandle_);
    else
        source_ = std::make_unique<CSVDataSource>(*parser_.data_);
    inputHint_ = source_->remainingHint();
    // Handing rows over, the rows hold a batch or so at a time.
    rows_.reserveForInput(parser_.completedRowsHandler_
                              ? std::min(inputHint_, 2 * parser_.completedRowsBatchBytes_ + chunkLength_)
                              : inputHint_);

    // The byte-order mark needs the first three bytes of the data, however small the reads.
    bool endOfSource = false;
    while (length_ < 3 && !endOfSource) {
        if (!makeRoom(chunkLength_)) return failGrowth();
        const ssize_t n = source_->read(buffer_.bytes() + length_, chunkLength_);
        if (n < 0) return rows_;
        if (n == 0) endOfSource = true;
        length_ += static_cast<std::size_t>(n);
    }

    std::size_t scanStart = 0;
    if (parser_.encoding_ == kUTF8StringEncoding) {
        const unsigned char *b = buffer_.bytes();
        if (length_ >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
            scanStart = 3;
        } else if (length_ >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE))) {
            scanStart = 2;
            transcoder_ = std::make_unique<UTF16Transcoder>(b[0] == 0xFE);
            rawChunk_ = std::make_unique<unsigned char[]>(chunkLength_ + 3);
        }
        if (scanStart > 0) {
            skippedByteOrderMark_ = true;
            byteOrderMarkLastByte_ = b[scanStart - 1];
        }
    }
    if (transcoder_) {
        // The bytes read so far after the mark are UTF-16 too: transcode them in place of themselves.
        const std::size_t rawCount = length_ - scanStart;
        std::memcpy(rawChunk_.get(), buffer_.bytes() + scanStart, rawCount);
        length_ = 0;
        if (!makeRoom(UTF16Transcoder::maximumOutput(rawCount) + UTF16Transcoder::maximumOutput(0)))
            return failGrowth();
        length_ = transcoder_->transcode(rawChunk_.get(), rawCount, buffer_.bytes());
        if (endOfSource) {
            length_ += transcoder_->finish(buffer_.bytes() + length_);
            if (transcoder_->lostData()) parser_.usedLossyConversion_ = true;
        }
        scanStart = 0;
    }

    // A cell's end is known to end a character only where the delimiter is
    // ASCII (a detected one always is; one set by the caller may be any byte).
    checkingUTF8_ = parser_.encoding_ == kUTF8StringEncoding && !transcoder_ && parser_.delimiter_ < 0x80 &&
                    UTF8StreamCheck::available();
    checkUTF8(scanStart, endOfSource);

    detecting_ = parser_.delimiter_ == 0;
    useDelimiter(detecting_ ? -1 : parser_.delimiter_);
    searchedUpTo_ = scanStart;
    startRow(scanStart);

    for (;;) {
        detectDelimiter();
        if (endOfSource && detecting_) {
            detecting_ = false;
            useDelimiter(0);  // no candidate: zero bytes (there are none) separate cells
        }
        scan(endOfSource);
        if (endOfSource || state_ == State::Done) break;
        if (!handOverCompletedRows()) break;
        if (parser_.stopRequestedCheck_ && parser_.stopRequestedCheck_()) {
            parser_.wasStopped_ = true;
            break;
        }
        const ReadResult read = readChunk();
        if (read == ReadResult::GrowthFailed) return failGrowth();
        if (read == ReadResult::Error) {
            rows_.discardOpenRow();  // the unfinished row is lost
            break;
        }
        endOfSource = read == ReadResult::End;
    }
    return rows_;
}

CSVRows &CSVParser::parseInto(CSVRows &rows) {
    rowBufferAllocationFailed_ = false;
    wasStopped_ = false;
    if (!fileMode_ && !data_) return rows;  // data mode without data: nothing to read
    const CSVLogTally messages;  // one line per distinct message, not one per cell
    CSVScanner scanner(*this, rows);
    return scanner.run();
}

}  // namespace corvane::csv

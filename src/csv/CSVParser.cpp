// CSVParser's life cycle, sources and settings; the scan itself is in parseCSV.cpp.
#include "CSVParser.h"

#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace corvane::csv {

CSVParser::~CSVParser() { closeFile(); }

bool CSVParser::openFile(const std::string &path) {
    // The mode switches even if the open below fails; parseFile then finds handle 0 and returns no
    // rows.
    fileMode_ = true;
    closeFile();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd == 0) {
        // 0 means "no file" here; keep the file under another number.
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 1);
        ::close(fd);
        fd = moved;
    }
    // A failed open or a failed move gives -1, stored as 0, the value closeFile and parseFile take
    // as no file.
    fileHandle_ = fd > 0 ? fd : 0;
    return fileHandle_ > 0;
}

void CSVParser::closeFile() {
    if (fileHandle_ > 0) {
        ::close(fileHandle_);
        fileHandle_ = 0;
    }
}

CSVRows CSVParser::parseFile() {
    CSVRows rows;
    if (fileHandle_ <= 0) return rows;
    // The source is the one the mode names, as it always was: after parseData
    // this parses the data again.
    if (!fileMode_ && !data_) return rows;
    parseInto(rows);
    return rows;
}

std::optional<CSVRows> CSVParser::parseData() {
    // Returns before the mode switch, so without data a parser in file mode stays in it.
    if (!data_) return std::nullopt;
    fileMode_ = false;
    CSVRows rows;
    parseInto(rows);
    return rows;
}

CSVRows CSVParser::parseData(std::optional<std::string_view> bytes) {
    fileMode_ = false;
    CSVRows rows;
    if (!bytes) return rows;
    data_ = std::string(*bytes);
    parseInto(rows);
    return rows;
}

void CSVParser::setData(std::optional<std::string_view> data) {
    if (data)
        data_ = std::string(*data);
    else
        data_.reset();
}

std::uint8_t CSVParser::autodetectDelimiter() {
    if (!data_) return 0;
    // One byte short of bufferSize_, never less than 1: the default 2049 scans the first 2048
    // bytes.
    const std::size_t chunkLength = static_cast<std::size_t>(bufferSize_ < 2 ? 1 : bufferSize_ - 1);
    auto scratch = std::make_unique<unsigned char[]>(chunkLength + 1);
    ssize_t n;
    if (fileMode_) {
        ::lseek(fileHandle_, 0, SEEK_SET);
        n = ::read(fileHandle_, scratch.get(), chunkLength);
    } else {
        n = static_cast<ssize_t>(std::min(chunkLength, data_->size()));
        std::memcpy(scratch.get(), data_->data(), static_cast<std::size_t>(n));
    }
    // A read error (-1) or an empty source finds no delimiter.
    if (n <= 0) return 0;
    for (ssize_t i = 0; i < n; ++i) {
        const unsigned char b = scratch[static_cast<std::size_t>(i)];
        // A NUL byte ends the search, so "a\0;b" gives 0; period and space are supported
        // delimiters but never detected.
        if (b == 0) break;
        if (b == ',' || b == ';' || b == '\t' || b == '|') return b;
    }
    return 0;
}

namespace {

// A byte as a one-character string: nothing for 0 or for a byte that is not a
// whole UTF-8 character.
std::optional<std::string> oneCharacterString(std::uint8_t byte) {
    // 0 is the unset delimiter; bytes from 0x80 up are only parts of multi-byte UTF-8 characters.
    if (byte == 0 || byte >= 0x80) return std::nullopt;
    return std::string(1, static_cast<char>(byte));
}

}  // namespace

std::optional<std::string> CSVParser::delimiterString() const { return oneCharacterString(delimiter_); }

void CSVParser::setDelimiterString(std::string_view delimiter) {
    // Cleared first, so a string that is not exactly one of supportedDelimiters leaves 0; each
    // candidate is one byte long.
    delimiter_ = 0;
    for (const std::string &candidate : supportedDelimiters()) {
        if (candidate == delimiter) {
            delimiter_ = static_cast<std::uint8_t>(candidate[0]);
            return;
        }
    }
}

std::optional<std::string> CSVParser::endOfLine() const {
    if (endOfLine_[0] == 0) return std::nullopt;
    std::string text(1, static_cast<char>(endOfLine_[0]));
    // Only CRLF has a second byte; the third always stays 0 as the terminator.
    if (endOfLine_[1] != 0) text.push_back(static_cast<char>(endOfLine_[1]));
    return text;
}

void CSVParser::setEndOfLine(std::string_view endOfLine) {
    endOfLine_ = {0, 0, 0};
    for (const std::string &candidate : supportedLineEndings()) {
        if (candidate == endOfLine) {
            // Copies one or two bytes: "\r\n" gives {13, 10, 0}, "\n" gives {10, 0, 0}.
            endOfLine_[0] = static_cast<std::uint8_t>(endOfLine[0]);
            if (endOfLine.size() >= 2) endOfLine_[1] = static_cast<std::uint8_t>(endOfLine[1]);
            return;
        }
    }
}

}  // namespace corvane::csv

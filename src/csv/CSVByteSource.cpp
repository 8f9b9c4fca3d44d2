/*
 * Reads a parse's input from a file descriptor or an in-memory string, a chunk per call, and
 * reports how many bytes remain when that can be known.
 */
#include "CSVByteSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::csv {

// The lseek result is ignored: a descriptor that cannot seek is read from its current position.
CSVFileSource::CSVFileSource(int fileHandle) : fileHandle_(fileHandle) { ::lseek(fileHandle, 0, SEEK_SET); }

ssize_t CSVFileSource::read(unsigned char *destination, std::size_t max) {
    for (;;) {
        const ssize_t n = ::read(fileHandle_, destination, max);
        // Only an interrupted read is retried; other errors come back negative.
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

std::size_t CSVFileSource::remainingHint() const {
    struct stat info {};
    if (::fstat(fileHandle_, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    const off_t position = ::lseek(fileHandle_, 0, SEEK_CUR);
    // A 100-byte file read up to offset 40 gives 60; pipes, a failed fstat, or a position at or
    // past the end give 0.
    return position >= 0 && info.st_size > position ? std::size_t(info.st_size - position) : 0;
}

ssize_t CSVDataSource::read(unsigned char *destination, std::size_t max) {
    // Clamped to what is left, so once offset_ reaches the end every read returns 0.
    const std::size_t n = std::min(max, data_.size() - offset_);
    if (n > 0) std::memcpy(destination, data_.data() + offset_, n);
    offset_ += n;
    return static_cast<ssize_t>(n);
}

}  // namespace corvane::csv

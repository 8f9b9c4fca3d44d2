#include "CSVByteSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace corvane::csv {

CSVFileSource::CSVFileSource(int fileHandle) : fileHandle_(fileHandle) { ::lseek(fileHandle, 0, SEEK_SET); }

ssize_t CSVFileSource::read(unsigned char *destination, std::size_t max) {
    for (;;) {
        const ssize_t n = ::read(fileHandle_, destination, max);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

ssize_t CSVDataSource::read(unsigned char *destination, std::size_t max) {
    const std::size_t n = std::min(max, data_.size() - offset_);
    if (n > 0) std::memcpy(destination, data_.data() + offset_, n);
    offset_ += n;
    return static_cast<ssize_t>(n);
}

}  // namespace corvane::csv

// The two sources a parse reads from: an open file descriptor, or a block of
// bytes in memory. Both are read from the first byte, a chunk at a time.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace corvane::csv {

class CSVByteSource {
public:
    virtual ~CSVByteSource() = default;
    // Reads at most max bytes into destination: the count, 0 at the end, negative on error.
    virtual ssize_t read(unsigned char *destination, std::size_t max) = 0;
    // How many bytes are left to read, when the source knows (0 otherwise).
    virtual std::size_t remainingHint() const = 0;
};

// Reads a descriptor from offset 0 (interrupted reads are retried). A source
// that cannot seek is read from where it stands.
class CSVFileSource final : public CSVByteSource {
public:
    explicit CSVFileSource(int fileHandle);
    ssize_t read(unsigned char *destination, std::size_t max) override;
    std::size_t remainingHint() const override;

private:
    int fileHandle_;
};

class CSVDataSource final : public CSVByteSource {
public:
    explicit CSVDataSource(const std::string &data) : data_(data) {}
    ssize_t read(unsigned char *destination, std::size_t max) override;
    std::size_t remainingHint() const override { return data_.size() - offset_; }

private:
    const std::string &data_;
    std::size_t offset_ = 0;
};

}  // namespace corvane::csv

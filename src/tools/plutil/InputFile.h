// Reading a whole input: a file by its path, or standard input for "-".
#pragma once

#include "fileio/AtomicFile.h"
#include "plist/LargeBuffer.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace corvane::plutil {

struct ReadFailure {
    std::string message;  // "cannot read: No such file or directory"
};

// A whole input in memory. Large inputs get huge pages (LargeBuffer.h):
// reading 10 MB into fresh 4 KiB pages costs more than parsing it.
class InputBytes {
public:
    InputBytes() = default;
    explicit InputBytes(std::size_t capacity) : buffer_(capacity, false) {}

    std::string_view view() const { return {buffer_.data(), size_}; }
    char *data() { return buffer_.data(); }
    std::size_t capacity() const { return buffer_.size(); }
    void setSize(std::size_t size) { size_ = size; }
    // The first n bytes are not read again: their memory goes back to the system.
    void releaseBefore(std::size_t n) { plist::releasePages(buffer_.data(), std::min(n, size_)); }

private:
    plist::LargeArray<char> buffer_;
    std::size_t size_ = 0;
};

// The file an input was read from: which one it was, so that rewriting it
// in place replaces that file and no other, and its permission bits, which
// the files made from it take.
struct InputOrigin {
    fileio::FileIdentity identity;
    mode_t mode = 0;
};

struct Input {
    InputBytes bytes;
    std::optional<InputOrigin> origin;  // none for standard input
};

// The bytes of the file at path, or of standard input when path is "-".
// Throws std::bad_alloc when the memory for them cannot be had (the file is
// closed by then).
std::variant<Input, ReadFailure> readInput(const std::string &path);

}  // namespace corvane::plutil

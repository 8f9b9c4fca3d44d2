#include "InputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::plutil {

namespace {

ReadFailure failure(int error) { return ReadFailure{std::string("cannot read: ") + std::strerror(error)}; }

// Reads to the end; `expected` sizes the buffer for regular files, so they
// take one read.
bool readAll(int fd, std::size_t expected, InputBytes &out) {
    out = InputBytes(expected + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == out.capacity()) {
            InputBytes larger(out.capacity() < 65536 ? 65536 : out.capacity() * 2);
            std::memcpy(larger.data(), out.data(), used);
            out = std::move(larger);
        }
        const ssize_t n = ::read(fd, out.data() + used, out.capacity() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    out.setSize(used);
    return true;
}

}  // namespace

std::variant<InputBytes, ReadFailure> readInput(const std::string &path) {
    InputBytes bytes;
    if (path == "-") {
        if (!readAll(STDIN_FILENO, 0, bytes)) return failure(errno);
        return bytes;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failure(errno);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return failure(error);
    }
    if (S_ISDIR(status.st_mode)) {
        ::close(fd);
        return ReadFailure{"is a folder, not a file"};
    }
    const std::size_t expected = S_ISREG(status.st_mode) ? static_cast<std::size_t>(status.st_size) : 0;
    const bool ok = readAll(fd, expected, bytes);
    const int error = errno;
    ::close(fd);
    if (!ok) return failure(error);
    return bytes;
}

}  // namespace corvane::plutil

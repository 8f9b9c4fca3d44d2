/*
 * Reads a whole input into an InputBytes: standard input for "-", otherwise the opened file. A
 * regular file's size from fstat sizes the buffer. For a file, the origin (device, inode, mode) is
 * taken from the descriptor that was read, so it describes that same file.
 */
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
    // The spare byte lets the read that hits the end return 0 without the buffer growing. A
    // 100-byte file gets 101 bytes: one read returns 100, the next returns 0.
    out = InputBytes(expected + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == out.capacity()) {
            // The buffer grows to 65536 bytes, then doubles. Standard input starts with 1 byte,
            // then gets 65536, then 131072.
            InputBytes larger(out.capacity() < 65536 ? 65536 : out.capacity() * 2);
            std::memcpy(larger.data(), out.data(), used);
            out = std::move(larger);
        }
        const ssize_t n = ::read(fd, out.data() + used, out.capacity() - used);
        if (n < 0) {
            // A read interrupted by a signal is retried. Any other error leaves errno for the
            // caller's message.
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

std::variant<Input, ReadFailure> readInput(const std::string &path) {
    Input input;
    if (path == "-") {
        if (!readAll(STDIN_FILENO, 0, input.bytes)) return failure(errno);
        return input;
    }
    // Closed however the read ends, running out of memory included.
    struct OpenFile {
        int fd;
        ~OpenFile() {
            if (fd >= 0) ::close(fd);
        }
    } file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) return failure(errno);
    struct stat status {};
    if (::fstat(file.fd, &status) != 0) return failure(errno);
    // A folder may open read-only, so it is refused here with a clearer message than a read error.
    if (S_ISDIR(status.st_mode)) return ReadFailure{"is a folder, not a file"};
    // The size of a pipe or device says nothing about its content, so those start from nothing.
    const std::size_t expected = S_ISREG(status.st_mode) ? static_cast<std::size_t>(status.st_size) : 0;
    if (!readAll(file.fd, expected, input.bytes)) return failure(errno);
    input.origin = InputOrigin{fileio::FileIdentity{status.st_dev, status.st_ino}, status.st_mode};
    return input;
}

}  // namespace corvane::plutil

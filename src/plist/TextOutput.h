// The text a writer produces: a buffer filled through a cursor. Each piece
// asks for room first, which is one comparison. Written into memory, the
// buffer grows to hold the whole document; written to a sink, it grows up to
// kSinkBuffer and is then handed over whenever it fills, so memory stays at
// one buffer whatever the size. Either way the buffer grows as the text
// does: a small document touches only a few pages (fresh pages each cost a
// fault, which for a file of a few KB would cost more than writing it).
#pragma once

#include "Codec.h"
#include "LargeBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace corvane::plist {

// Thrown when the sink refuses a piece; the write stops there.
struct SinkRefused {};

class TextOutput {
public:
    // The most a sink's buffer grows to: the size of the pieces it gets.
    static constexpr std::size_t kSinkBuffer = std::size_t(1) << 20;
    // Where every buffer starts.
    static constexpr std::size_t kFirstBuffer = std::size_t(16) << 10;

    // Into memory, with `expected` bytes reserved (asked for in huge pages
    // where large, before the memory is first touched). `expected` may be a
    // generous bound: only the part the text fills is touched.
    explicit TextOutput(std::size_t expected) : cursor_(buffer_.data()), end_(cursor_) {
        buffer_.reserve(expected);
        adviseHugePages(buffer_.data(), expected);
        cursor_ = end_ = buffer_.data();  // reserve moved the buffer
        grow(std::min(expected, kFirstBuffer));
    }
    // To a sink.
    explicit TextOutput(const ChunkSink &sink) : sink_(&sink), cursor_(buffer_.data()), end_(cursor_) {
        grow(kFirstBuffer);
    }

    void room(std::size_t n) {
        if (std::size_t(end_ - cursor_) < n) makeRoom(n);
    }
    void put(std::string_view s) {
        std::memcpy(cursor_, s.data(), s.size());
        cursor_ += s.size();
    }
    void put(char c) { *cursor_++ = c; }
    void fill(char c, std::size_t n) {
        std::memset(cursor_, c, n);
        cursor_ += n;
    }
    char *cursor() { return cursor_; }
    void advanceTo(char *end) { cursor_ = end; }
    bool toSink() const { return sink_ != nullptr; }
    // Bytes written so far, handed to the sink or not: where the next byte lands in the document.
    std::uint64_t written() const { return handed_ + std::uint64_t(cursor_ - buffer_.data()); }

    // The whole document (in memory), or what is left handed to the sink.
    std::string finish() {
        if (sink_) {
            flush();
            return {};
        }
        buffer_.resize(std::size_t(cursor_ - buffer_.data()));
        return std::move(buffer_);
    }

private:
    // A sink gets what is there once the buffer would pass kSinkBuffer.
    void makeRoom(std::size_t n) {
        if (sink_ && std::size_t(cursor_ - buffer_.data()) + n > kSinkBuffer) {
            flush();
            if (std::size_t(end_ - cursor_) >= n) return;
        }
        grow(n);
    }

    void flush() {
        const std::size_t used = std::size_t(cursor_ - buffer_.data());
        if (used > 0 && !(*sink_)(std::string_view(buffer_.data(), used))) throw SinkRefused{};
        handed_ += used;
        cursor_ = buffer_.data();
    }

    // Doubles the buffer (a sink's up to kSinkBuffer), or more where `n` needs it.
    void grow(std::size_t n) {
        const std::size_t used = std::size_t(cursor_ - buffer_.data());
        std::size_t size = std::max(buffer_.size() * 2, kFirstBuffer);
        if (sink_) size = std::min(size, kSinkBuffer);
        buffer_.resize(std::max(used + n, size));
        cursor_ = buffer_.data() + used;
        end_ = buffer_.data() + buffer_.size();
    }

    const ChunkSink *sink_ = nullptr;
    std::uint64_t handed_ = 0;  // bytes handed to the sink
    std::string buffer_;
    char *cursor_;
    char *end_;
};

}  // namespace corvane::plist

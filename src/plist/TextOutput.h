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
    explicit TextOutput(std::size_t expected) : base_(text_.data()), cursor_(base_), end_(cursor_) {
        text_.reserve(expected);
        adviseHugePages(text_.data(), expected);
        base_ = cursor_ = end_ = text_.data();  // reserve moved the buffer
        grow(std::min(expected, kFirstBuffer));
    }
    // To a sink.
    explicit TextOutput(const ChunkSink &sink) : sink_(&sink), base_(nullptr), cursor_(nullptr), end_(nullptr) {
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
    std::uint64_t written() const { return handed_ + std::uint64_t(cursor_ - base_); }

    // The whole document (in memory), or what is left handed to the sink.
    std::string finish() {
        if (sink_) {
            flush();
            return {};
        }
        text_.resize(std::size_t(cursor_ - base_));
        return std::move(text_);
    }

private:
    // A sink gets what is there once the buffer would pass kSinkBuffer.
    void makeRoom(std::size_t n) {
        if (sink_ && std::size_t(cursor_ - base_) + n > kSinkBuffer) {
            flush();
            if (std::size_t(end_ - cursor_) >= n) return;
        }
        grow(n);
    }

    void flush() {
        const std::size_t used = std::size_t(cursor_ - base_);
        if (used > 0 && !(*sink_)(std::string_view(base_, used))) throw SinkRefused{};
        handed_ += used;
        cursor_ = base_;
    }

    // Doubles the buffer (a sink's up to kSinkBuffer), or more where `n` needs it.
    void grow(std::size_t n) {
        const std::size_t used = std::size_t(cursor_ - base_);
        const std::size_t capacity = std::size_t(end_ - base_);
        std::size_t size = std::max(capacity * 2, kFirstBuffer);
        if (sink_) {
            // A sink's buffer is written from the start again after each
            // piece, so it is never zeroed first; once past small pages it
            // takes its full size at once, one huge page (LargeBuffer.h)
            // instead of copying itself into larger ones.
            size = size >= kHugePageWorthIt ? kSinkBuffer : size;
            LargeArray<char> larger(std::max(used + n, size), /*zeroed=*/false);
            if (used > 0) std::memcpy(larger.data(), base_, used);
            chunk_ = std::move(larger);
            base_ = chunk_.data();
            end_ = base_ + chunk_.size();
        } else {
            text_.resize(std::max(used + n, size));
            base_ = text_.data();
            end_ = base_ + text_.size();
        }
        cursor_ = base_ + used;
    }

    const ChunkSink *sink_ = nullptr;
    std::uint64_t handed_ = 0;  // bytes handed to the sink
    std::string text_;          // in memory: the document
    LargeArray<char> chunk_;    // to a sink: the piece being filled
    char *base_;
    char *cursor_;
    char *end_;
};

}  // namespace corvane::plist

// Large scratch arrays for the writers, and huge-page advice for big buffers.
//
// Filling fresh memory costs a page fault per 4 KiB, and on virtual machines
// a fault costs microseconds: for the tens of megabytes a large property list
// needs, the faults can cost more than the work. Where the system offers
// transparent huge pages on request (Linux's "madvise" mode), buffers of a
// few megabytes ask for them, so one fault maps 2 MiB. Elsewhere this is
// plain malloc.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace corvane::plist {

// Asks for huge pages over the 2 MiB-aligned part of [p, p + bytes). Only
// useful before the memory is first touched. Harmless anywhere: without it
// everything works the same. The CSV reader uses it for the blocks it fills.
void adviseHugePages(const void *p, std::size_t bytes);

// Gives the whole pages inside [p, p + bytes) back to the system: memory no
// longer read (what a reader has passed) stops counting. Their contents are
// lost; the memory stays allocated and reads as zeros if touched again.
void releasePages(void *p, std::size_t bytes);

// From this size on, allocateLarge hands out whole huge pages. A fault of a
// 4 KiB page costs about 20 microseconds on some virtual machines, a 2 MiB
// page about 15 of those (mostly clearing it), so a buffer of which more
// than 64 KiB is touched is cheaper in a huge page; this leaves some margin
// for buffers reserved larger than they get.
inline constexpr std::size_t kHugePageWorthIt = std::size_t(256) << 10;

// Memory for `bytes`, in whole 2 MiB-aligned huge pages from
// kHugePageWorthIt on (where the system offers them); free with std::free.
// Aligned, the whole buffer gets huge pages: advice over an unaligned
// buffer leaves its head, where filling starts, in small pages.
void *allocateLarge(std::size_t bytes);

// For the standard containers a file's size makes large (a tape's arrays,
// the reader's text): their memory comes from allocateLarge.
template <typename T>
struct HugePageAllocator {
    using value_type = T;
    HugePageAllocator() = default;
    template <typename U>
    HugePageAllocator(const HugePageAllocator<U> &) noexcept {}
    T *allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T *>(allocateLarge(n * sizeof(T)));
    }
    void deallocate(T *p, std::size_t) noexcept { std::free(p); }
    friend bool operator==(const HugePageAllocator &, const HugePageAllocator &) { return true; }
};

// For a program about to build a value tree of about `bytes` from one large
// input: grows the C library's heap by up to 64 MiB (never more, whatever
// the input) and asks for huge pages over it, so that the tree's many small
// allocations land in 2 MiB pages (one page fault per 2 MiB instead of per
// 4 KiB; on virtual machines the faults otherwise cost more than the
// parsing); the heap then grows in steps of that size. Does nothing below
// 8 MiB, after a first call, or where the C library or the system has no
// such means.
void prepareHeapForLargeTree(std::size_t bytes);

// Memory for a growing array, from kHugePageWorthIt on: `bytes` (a multiple
// of 2 MiB) mapped on its own, 2 MiB-aligned, with huge-page advice.
// growMapped makes such a block larger, keeping its contents: in place where
// the addresses after it are free, otherwise moved by the system without
// copying a byte (Linux mremap; elsewhere copied). Both answer nullptr when
// there is no memory (the old block then stays as it was).
void *mapLarge(std::size_t bytes);
void *growMapped(void *p, std::size_t oldBytes, std::size_t newBytes);
void unmapLarge(void *p, std::size_t bytes);

// An array of trivially copyable T that a reader fills from the input,
// without a size known ahead: nothing is reserved for the worst case, so
// memory (address space included, which ulimit -v and strict overcommit
// count) follows what is used. It doubles as it grows; once large, growing
// moves no bytes (growMapped), so it costs no more than one reservation of
// the final size.
template <typename T>
class GrowingArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    GrowingArray() = default;
    GrowingArray(GrowingArray &&other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)), mapped_(std::exchange(other.mapped_, false)) {}
    GrowingArray &operator=(GrowingArray &&other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        std::swap(mapped_, other.mapped_);
        return *this;
    }
    GrowingArray(const GrowingArray &) = delete;
    GrowingArray &operator=(const GrowingArray &) = delete;
    ~GrowingArray() { release(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T *data() { return data_; }
    const T *data() const { return data_; }
    T &operator[](std::size_t i) { return data_[i]; }
    const T &operator[](std::size_t i) const { return data_[i]; }
    T &back() { return data_[size_ - 1]; }
    const T *begin() const { return data_; }
    const T *end() const { return data_ + size_; }

    void push_back(const T &value) {
        if (size_ == capacity_) grow(size_ + 1);
        std::memcpy(static_cast<void *>(data_ + size_), &value, sizeof(T));
        ++size_;
    }
    void append(const T *values, std::size_t count) {
        if (count > capacity_ - size_) {
            if (count > static_cast<std::size_t>(-1) / sizeof(T) - size_) throw std::bad_alloc();
            grow(size_ + count);
        }
        if (count > 0) std::memcpy(static_cast<void *>(data_ + size_), values, count * sizeof(T));
        size_ += count;
    }
    // Drops the elements from `count` on (never adds any).
    void truncate(std::size_t count) {
        if (count < size_) size_ = count;
    }
    void clear() { size_ = 0; }

private:
    void grow(std::size_t atLeast) {
        constexpr std::size_t most = static_cast<std::size_t>(-1) / sizeof(T) / 2;
        if (atLeast > most) throw std::bad_alloc();
        std::size_t count = std::max({atLeast, 2 * capacity_, std::size_t(64) / sizeof(T) + 1});
        std::size_t bytes = count * sizeof(T);
        void *grown = nullptr;
        if (bytes < kHugePageWorthIt) {
            grown = std::realloc(data_, bytes);
        } else {
            constexpr std::size_t hugePage = std::size_t(2) << 20;
            if (bytes > static_cast<std::size_t>(-1) - hugePage) throw std::bad_alloc();
            bytes = (bytes + hugePage - 1) & ~(hugePage - 1);
            count = bytes / sizeof(T);
            if (mapped_) {
                grown = growMapped(data_, capacity_ * sizeof(T), bytes);
            } else if ((grown = mapLarge(bytes)) != nullptr) {
                if (size_ > 0) std::memcpy(grown, static_cast<const void *>(data_), size_ * sizeof(T));
                std::free(data_);
                mapped_ = true;
            }
        }
        if (!grown) throw std::bad_alloc();
        data_ = static_cast<T *>(grown);
        capacity_ = count;
    }
    void release() {
        if (mapped_) unmapLarge(data_, capacity_ * sizeof(T));
        else std::free(data_);
        data_ = nullptr;
        size_ = capacity_ = 0;
        mapped_ = false;
    }

    T *data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool mapped_ = false;  // from mapLarge, else from malloc
};

template <typename T>
using LargeVector = std::vector<T, HugePageAllocator<T>>;
using LargeString = std::basic_string<char, std::char_traits<char>, HugePageAllocator<char>>;

// A fixed-size array of trivially copyable T, zeroed or not.
template <typename T>
class LargeArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    LargeArray() = default;
    LargeArray(std::size_t count, bool zeroed) : count_(count) {
        if (count == 0) return;
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        data_ = static_cast<T *>(allocateLarge(count * sizeof(T)));
        if (zeroed) std::memset(static_cast<void *>(data_), 0, count * sizeof(T));
    }
    LargeArray(LargeArray &&other) noexcept
        : data_(std::exchange(other.data_, nullptr)), count_(std::exchange(other.count_, 0)) {}
    LargeArray &operator=(LargeArray &&other) noexcept {
        std::swap(data_, other.data_);
        std::swap(count_, other.count_);
        return *this;
    }
    LargeArray(const LargeArray &) = delete;
    LargeArray &operator=(const LargeArray &) = delete;
    ~LargeArray() { std::free(data_); }

    T *data() { return data_; }
    const T *data() const { return data_; }
    std::size_t size() const { return count_; }
    T &operator[](std::size_t i) { return data_[i]; }
    const T &operator[](std::size_t i) const { return data_[i]; }

private:
    T *data_ = nullptr;
    std::size_t count_ = 0;
};

}  // namespace corvane::plist

#include "LargeBuffer.h"

#include <algorithm>
#include <cstdint>

#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
#endif
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace corvane::plist {

namespace {
constexpr std::size_t kHugePage = std::size_t(2) << 20;
}

void adviseHugePages([[maybe_unused]] const void *p, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
    if (last > first) madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#endif
}

void releasePages([[maybe_unused]] void *p, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_DONTNEED
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t last = (start + bytes) & ~(page - 1);
    if (last > first) madvise(reinterpret_cast<void *>(first), last - first, MADV_DONTNEED);
#endif
}

void *allocateLarge(std::size_t bytes) {
    void *p = nullptr;
    if (bytes >= kHugePageWorthIt) {
        // Rounded up past the largest size, it would wrap to a small block.
        if (bytes > static_cast<std::size_t>(-1) - (kHugePage - 1)) throw std::bad_alloc();
        // aligned_alloc wants a size that is a multiple of the alignment.
        const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
        p = std::aligned_alloc(kHugePage, rounded);
        if (p) adviseHugePages(p, rounded);
    }
    if (!p) p = std::malloc(bytes == 0 ? 1 : bytes);
    if (!p) throw std::bad_alloc();
    return p;
}

#if defined(__linux__) && defined(MREMAP_MAYMOVE)

void *mapLarge(std::size_t bytes) {
    // Mapped a huge page larger, then trimmed to 2 MiB alignment.
    if (bytes > static_cast<std::size_t>(-1) - kHugePage) return nullptr;
    void *mapped = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) munmap(mapped, aligned - start);
    const std::uintptr_t tail = start + bytes + kHugePage - (aligned + bytes);
    if (tail > 0) munmap(reinterpret_cast<void *>(aligned + bytes), tail);
    adviseHugePages(reinterpret_cast<void *>(aligned), bytes);
    return reinterpret_cast<void *>(aligned);
}

void *growMapped(void *p, std::size_t oldBytes, std::size_t newBytes) {
    // In place when the addresses after it are free (the new part shares the
    // block's advice).
    if (mremap(p, oldBytes, newBytes, 0) != MAP_FAILED) return p;
    // Otherwise its pages move to the start of a new aligned block: page
    // tables move, no byte is copied, and huge pages stay whole.
    void *larger = mapLarge(newBytes);
    if (!larger) return nullptr;
    if (mremap(p, oldBytes, oldBytes, MREMAP_MAYMOVE | MREMAP_FIXED, larger) == MAP_FAILED) {
        munmap(larger, newBytes);
        return nullptr;
    }
    return larger;
}

void unmapLarge(void *p, std::size_t bytes) {
    if (p) munmap(p, bytes);
}

#else

void *mapLarge(std::size_t bytes) {
    try {
        return allocateLarge(bytes);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

void *growMapped(void *p, std::size_t oldBytes, std::size_t newBytes) {
    void *larger = mapLarge(newBytes);
    if (!larger) return nullptr;
    std::memcpy(larger, p, oldBytes);
    std::free(p);
    return larger;
}

void unmapLarge(void *p, std::size_t) { std::free(p); }

#endif

void prepareHeapForLargeTree([[maybe_unused]] std::size_t bytes) {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kWorthIt = std::size_t(8) << 20;
    // The heap grows by this much at a time, never by a multiple of the
    // input: a step the size of the tree would count whole against an
    // address-space limit (ulimit -v) or strict overcommit before a byte of
    // it is used. 64 MiB holds the tree of a 30 MB file.
    constexpr std::size_t kStep = std::size_t(64) << 20;
    static bool prepared = false;
    if (prepared || bytes < kWorthIt) return;
    prepared = true;
    const int pad = static_cast<int>(std::min(bytes, kStep));
    // Allocations of up to 4 MiB come from the heap (not from mmap, page by
    // page faulted), the heap grows by `pad` at a time (its first step
    // with the advice), and it never shrinks back while the program runs.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TOP_PAD, pad);
    mallopt(M_TRIM_THRESHOLD, pad);
    // An allocation larger than the heap's free top makes it grow; the new
    // part gets the advice before anything touches it.
    char *const before = static_cast<char *>(sbrk(0));
    // volatile: an allocation nobody uses may otherwise be left out.
    void *volatile grow = std::malloc(std::size_t(2) << 20);
    char *const after = static_cast<char *>(sbrk(0));
    if (before != reinterpret_cast<char *>(-1) && after > before) adviseHugePages(before, std::size_t(after - before));
    std::free(grow);
    // Large buffers go back to mmap, which returns them to the system when freed.
    mallopt(M_MMAP_THRESHOLD, 128 << 10);
#endif
}

}  // namespace corvane::plist

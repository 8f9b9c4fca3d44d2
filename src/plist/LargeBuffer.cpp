#include "LargeBuffer.h"

#include <cstdint>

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

void *allocateLarge(std::size_t bytes) {
    void *p = nullptr;
    if (bytes >= kHugePage) {
        // aligned_alloc wants a size that is a multiple of the alignment.
        const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
        p = std::aligned_alloc(kHugePage, rounded);
        if (p) adviseHugePages(p, rounded);
    }
    if (!p) p = std::malloc(bytes == 0 ? 1 : bytes);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace corvane::plist

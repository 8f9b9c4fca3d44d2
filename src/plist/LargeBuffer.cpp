#include "LargeBuffer.h"

#include <cstdint>

#include <string>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif
#if defined(__linux__) && defined(__GLIBC__)
#include <unistd.h>
#endif

namespace corvane::plist {

namespace {
constexpr std::size_t kHugePage = std::size_t(2) << 20;
}

void adviseHugePages([[maybe_unused]] void *p, [[maybe_unused]] std::size_t bytes) {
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

void relaunchWithHugePageHeap([[maybe_unused]] char **argv, [[maybe_unused]] std::uint64_t inputBytes) {
#if defined(__linux__) && defined(__GLIBC__)
    constexpr std::uint64_t kWorthIt = std::uint64_t(4) << 20;  // below this the exec costs more than it saves
    constexpr const char *kTunable = "glibc.malloc.hugetlb=1";
    constexpr const char *kGuard = "CORVANE_HUGE_PAGE_HEAP";  // set once, so it never loops
    if (inputBytes < kWorthIt || std::getenv(kGuard)) return;
    const char *before = std::getenv("GLIBC_TUNABLES");
    const std::string old = before ? before : "";
    if (old.find("glibc.malloc.hugetlb") != std::string::npos) return;
    const std::string tunables = old.empty() ? kTunable : old + ":" + kTunable;
    if (setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0 || setenv(kGuard, "1", 1) != 0) return;
    execv("/proc/self/exe", argv);
    // The exec failed: carry on as we were.
    if (before) setenv("GLIBC_TUNABLES", old.c_str(), 1);
    else unsetenv("GLIBC_TUNABLES");
    unsetenv(kGuard);
#endif
}

}  // namespace corvane::plist

#include "ScalarTable.h"

#include "Hashing.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <string_view>

namespace corvane::plist {

namespace {

std::uint32_t tagFor(ScalarKind kind, std::uint64_t hash) {
    return (static_cast<std::uint32_t>(kind) << ScalarTable::kHashBits) |
           static_cast<std::uint32_t>(hash >> (64 - ScalarTable::kHashBits));
}

}  // namespace

Probe probeForBits(ScalarKind kind, std::uint64_t bits) { return {bits, tagFor(kind, hashWord(bits))}; }

Probe probeForBytes(ScalarKind kind, std::string_view bytes, std::uint64_t handle) {
    return {handle, tagFor(kind, hashBytes(bytes))};
}

// About a megabyte of table cleared or moved between two calls of the growth check.
constexpr std::size_t kSlotsBetweenGrowthChecks = std::size_t(1) << 16;

void ScalarTable::growFor(std::size_t count) {
    unsigned bits = std::max(10u, bits_ + 1);
    while ((std::size_t(1) << bits) < 2 * count && bits <= kHashBits) ++bits;
    if (bits > kHashBits) throw std::bad_alloc();  // 2^28 distinct scalars: far past any memory
    const std::size_t capacity = std::size_t(1) << bits;
    LargeArray<Slot> fresh(capacity, /*zeroed=*/false);
    // Zeroed a piece at a time, the check in between: the last growths of a
    // large table clear hundreds of megabytes.
    for (std::size_t k = 0; k < capacity; k += kSlotsBetweenGrowthChecks) {
        if (growthCheck_) growthCheck_();
        const std::size_t slots = std::min(kSlotsBetweenGrowthChecks, capacity - k);
        std::memset(static_cast<void *>(fresh.data() + k), 0, slots * sizeof(Slot));
    }
    const std::size_t mask = capacity - 1;
    for (std::size_t k = 0; k < capacity_; ++k) {
        if (k % kSlotsBetweenGrowthChecks == 0 && growthCheck_) growthCheck_();
        const Slot &slot = slots_[k];
        if (slot.objectPlusOne == 0) continue;
        std::size_t i = (slot.tag & kHashMask) >> (kHashBits - bits);
        while (fresh[i].objectPlusOne != 0) i = (i + 1) & mask;
        fresh[i] = slot;
    }
    slots_ = std::move(fresh);
    capacity_ = capacity;
    bits_ = bits;
}

}  // namespace corvane::plist

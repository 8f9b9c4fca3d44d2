// The binary writer's de-duplication table: finds the object number of a
// scalar equal (by kind and exact value) to one seen before.
//
// Open addressing with linear probing in 16-byte slots: a million scalars
// cost a few tens of megabytes and no allocation each, where a node map
// would cost several times that. Lookups are cache misses, so callers
// compute a Probe for several scalars, prefetch their slots, then look them
// up, and the misses overlap.
#pragma once

#include "LargeBuffer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace corvane::plist {

// A scalar's kind. Slots of different kinds never match, so 1 and 1.0 (or a
// string and data with the same bytes) stay apart.
enum class ScalarKind : std::uint8_t { String, Data, Integer, BigInteger, Real, Date, Boolean, Uid };

// A scalar's hashed form: the tag stored with it (the kind in the top 3 bits,
// the top 29 bits of the hash below) and its payload: the value's bits, or
// for strings and data a handle of the caller's naming where the bytes are.
struct Probe {
    std::uint64_t payload = 0;
    std::uint32_t tag = 0;
};

// A number, date, boolean or UID, identified by its bits; look it up with
// findOrAdd.
Probe probeForBits(ScalarKind kind, std::uint64_t bits);

// A string or data, hashed by its bytes, with `handle` as its payload. Look
// it up with findOrAddWith, which leaves comparing the bytes to the caller
// (the table holds no bytes, only handles to them).
Probe probeForBytes(ScalarKind kind, std::string_view bytes, std::uint64_t handle);

// A string's probe (the CSV reader's cells).
inline Probe probeForText(std::string_view text, std::uint64_t handle) {
    return probeForBytes(ScalarKind::String, text, handle);
}

class ScalarTable {
public:
    // The bits of a tag that hold the hash; the kind takes the three above.
    static constexpr unsigned kHashBits = 29;

    // Called every so many slots while the table grows: moving a table of
    // millions of entries takes a while. It may throw to give up part-way,
    // and the table then stays as it was.
    void setGrowthCheck(std::function<void()> check) { growthCheck_ = std::move(check); }

    // Room for `more` additions without growing, so prefetched slots stay put.
    void reserveFor(std::size_t more) {
        if ((used_ + more) * 2 > capacity_) growFor(used_ + more);
    }

    void prefetch(const Probe &probe) const { __builtin_prefetch(slots_.data() + home(probe.tag)); }

    // The object number of an equal scalar seen before; or, for a new one,
    // records `candidate` and returns it. Only for probeForBits's probes.
    std::uint32_t findOrAdd(const Probe &probe, std::uint32_t candidate) {
        return findOrAddWith(probe, candidate, [&probe](std::uint64_t payload) { return payload == probe.payload; });
    }
    // The same, deciding whether a stored entry with the probe's tag is equal
    // by samePayload(the stored entry's payload).
    template <typename SamePayload>
    std::uint32_t findOrAddWith(const Probe &probe, std::uint32_t candidate, SamePayload samePayload) {
        reserveFor(1);
        const std::size_t mask = capacity_ - 1;
        for (std::size_t i = home(probe.tag);; i = (i + 1) & mask) {
            Slot &slot = slots_[i];
            if (slot.objectPlusOne == 0) {
                slot = Slot{probe.payload, candidate + 1, probe.tag};
                ++used_;
                return candidate;
            }
            if (slot.tag == probe.tag && samePayload(slot.payload)) return slot.objectPlusOne - 1;
        }
    }

private:
    struct Slot {
        std::uint64_t payload;
        std::uint32_t objectPlusOne;  // 0: empty
        std::uint32_t tag;
    };

    static constexpr std::uint32_t kHashMask = (std::uint32_t(1) << kHashBits) - 1;

    // A slot's home is given by the top bits of its hash, so the table is
    // ordered by hash: doubling it moves every entry forward in order, with
    // no hashing again and no random access.
    std::size_t home(std::uint32_t tag) const { return (tag & kHashMask) >> (kHashBits - bits_); }
    // Grows in one step to the smallest table at most half full with `count` entries.
    void growFor(std::size_t count);

    LargeArray<Slot> slots_;
    std::function<void()> growthCheck_;
    std::size_t capacity_ = 0;
    unsigned bits_ = 0;
    std::size_t used_ = 0;
};

}  // namespace corvane::plist

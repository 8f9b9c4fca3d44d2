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
#include <string>
#include <string_view>

namespace corvane::plist {

// The identity of a scalar: its kind and either its bits (numbers, dates,
// booleans, UIDs) or its bytes (strings, data). `bytes` points into the value
// being written, which outlives the table.
enum class ScalarKind : std::uint8_t { String, Data, Integer, BigInteger, Real, Date, Boolean, Uid };

struct ScalarKey {
    ScalarKind kind;
    std::uint64_t bits = 0;
    const std::string *bytes = nullptr;
};

// A key's hashed form: the tag stored with it (the kind in the top 3 bits, so
// slots of another kind never match, and the top 29 bits of the hash below)
// and its payload (the bits, or the string's address).
struct Probe {
    std::uint64_t payload = 0;
    std::uint32_t tag = 0;
    bool bytes = false;
};

Probe probeFor(const ScalarKey &key);

// The probe of a string held elsewhere than in a std::string (the CSV
// reader's cells): hashed like a String key, with a handle of the caller's
// as its payload. Look it up with findOrAddWith, which leaves comparing the
// texts to the caller. Never mix such probes with probeFor's in one table.
Probe probeForText(std::string_view text, std::uint64_t handle);

class ScalarTable {
public:
    // Room for `more` additions without growing, so prefetched slots stay put.
    void reserveFor(std::size_t more) {
        while ((used_ + more) * 2 > capacity_) grow();
    }

    void prefetch(const Probe &probe) const { __builtin_prefetch(slots_.data() + home(probe.tag)); }

    // The object number of an equal scalar seen before; or, for a new one,
    // records `candidate` and returns it.
    std::uint32_t findOrAdd(const Probe &probe, std::uint32_t candidate);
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

    static constexpr unsigned kHashBits = 29;
    static constexpr std::uint32_t kHashMask = (std::uint32_t(1) << kHashBits) - 1;

    // A slot's home is given by the top bits of its hash, so the table is
    // ordered by hash: doubling it moves every entry forward in order, with
    // no hashing again and no random access.
    std::size_t home(std::uint32_t tag) const { return (tag & kHashMask) >> (kHashBits - bits_); }
    void grow();

    friend Probe probeFor(const ScalarKey &key);
    friend Probe probeForText(std::string_view text, std::uint64_t handle);

// The probe of a string held elsewhere than in a std::string (the CSV
// reader's cells): hashed like a String key, with a handle of the caller's
// as its payload. Look it up with findOrAddWith, which leaves comparing the
// texts to the caller. Never mix such probes with probeFor's in one table.
Probe probeForText(std::string_view text, std::uint64_t handle);

    LargeArray<Slot> slots_;
    std::size_t capacity_ = 0;
    unsigned bits_ = 0;
    std::size_t used_ = 0;
};

}  // namespace corvane::plist

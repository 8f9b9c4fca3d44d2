// Writer for binary property lists (bplist00), in the shape Apple's writer
// gives them: object 0 is the root, scalars are de-duplicated by type and
// exact value (1 and 1.0 stay apart, reals compare by bits), arrays and
// dictionaries are not, and references and offsets take the fewest of 1, 2, 4
// or 8 bytes that fit. Dictionaries keep their order.
//
// Two passes over the tree. The first numbers the objects in the order they
// will be written (a container, then its keys, then its values, depth first)
// and records every container's child references; only then is the number of
// objects, and so the reference size, known. The second walks the tree in the
// same order and writes each object the first time it appears.
#include "BinaryFormat.h"
#include "Codec.h"
#include "Utf8.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <limits>
#include <new>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace corvane::plist {

namespace {

using namespace bplist;

struct WriteFailure {
    Error error;
};

// --- De-duplication ---------------------------------------------------------

// The identity of a scalar: its kind and either its bits (numbers, dates,
// booleans, UIDs) or its bytes (strings, data). `bytes` points into the
// value being written, which outlives the writer.
enum class ScalarKind : std::uint8_t { String, Data, Integer, BigInteger, Real, Date, Boolean, Uid };

struct ScalarKey {
    ScalarKind kind;
    std::uint64_t bits = 0;
    const std::string *bytes = nullptr;
};

inline bool hasBytes(ScalarKind kind) { return kind == ScalarKind::String || kind == ScalarKind::Data; }

inline std::uint64_t mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

std::uint64_t hashBytes(std::string_view s) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
    const char *p = s.data();
    std::size_t n = s.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = std::rotl((h ^ w) * 0x9E3779B97F4A7C15ull, 29);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, p, n);
    return mix(h ^ tail);
}

// A scalar's place in the table, computed once: the tag stored with it (the
// kind in the top 3 bits, so slots of another kind never match, and the top
// 29 bits of the hash below) and its payload (bits, or the string's address).
struct Probe {
    std::uint64_t payload;
    std::uint32_t tag;
    bool bytes;
};

inline constexpr unsigned kHashBits = 29;
inline constexpr std::uint32_t kHashMask = (std::uint32_t(1) << kHashBits) - 1;

Probe probeFor(const ScalarKey &key) {
    const bool bytes = hasBytes(key.kind);
    const std::uint64_t hash = bytes ? hashBytes(*key.bytes) : mix(key.bits);
    const std::uint64_t payload = bytes ? reinterpret_cast<std::uintptr_t>(key.bytes) : key.bits;
    return {payload, (static_cast<std::uint32_t>(key.kind) << kHashBits) | std::uint32_t(hash >> (64 - kHashBits)),
            bytes};
}

// Open addressing with linear probing in 16-byte slots: a million scalars
// cost a few tens of megabytes and no allocation each, where a node map
// would cost several times that. Lookups are cache misses, so callers
// prefetch the slots of a container's children before looking them up.
class ScalarTable {
public:
    // Room for `more` additions without growing (so prefetched slots stay put).
    void reserveFor(std::size_t more) {
        while ((used_ + more) * 2 > capacity_) grow();
    }

    void prefetch(const Probe &probe) const { __builtin_prefetch(slots_.get() + home(probe.tag)); }

    // Returns the object number of an equal scalar seen before, or records
    // `candidate` for it and returns that.
    std::uint32_t findOrAdd(const Probe &probe, std::uint32_t candidate) {
        reserveFor(1);
        const std::size_t mask = capacity_ - 1;
        for (std::size_t i = home(probe.tag);; i = (i + 1) & mask) {
            Slot &slot = slots_.get()[i];
            if (slot.objectPlusOne == 0) {
                slot = Slot{probe.payload, candidate + 1, probe.tag};
                ++used_;
                return candidate;
            }
            if (slot.tag == probe.tag &&
                (probe.bytes ? *reinterpret_cast<const std::string *>(slot.payload) ==
                                   *reinterpret_cast<const std::string *>(probe.payload)
                             : slot.payload == probe.payload))
                return slot.objectPlusOne - 1;
        }
    }

private:
    struct Slot {
        std::uint64_t payload;
        std::uint32_t objectPlusOne;  // 0: empty
        std::uint32_t tag;
    };
    struct Free {
        void operator()(Slot *p) const { std::free(p); }
    };

    // A zeroed table. Large ones ask for transparent huge pages where the
    // system has them: page faults dominate filling a fresh table of tens
    // of megabytes, and a huge page takes one fault instead of 512.
    static std::unique_ptr<Slot, Free> allocate(std::size_t capacity) {
        const std::size_t bytes = capacity * sizeof(Slot);
        constexpr std::size_t kHugePage = std::size_t(2) << 20;
        Slot *p = nullptr;
#ifdef MADV_HUGEPAGE
        if (bytes >= kHugePage) {
            p = static_cast<Slot *>(std::aligned_alloc(kHugePage, bytes));
            if (p) madvise(p, bytes, MADV_HUGEPAGE);
        }
#endif
        if (!p) p = static_cast<Slot *>(std::malloc(bytes));
        if (!p) throw std::bad_alloc();
        std::memset(p, 0, bytes);
        return std::unique_ptr<Slot, Free>(p);
    }

    // A slot's home is given by the top bits of its hash, so the table is
    // ordered by hash: doubling it moves every entry forward in order, with
    // no hashing again and no random access.
    std::size_t home(std::uint32_t tag) const { return (tag & kHashMask) >> (kHashBits - bits_); }

    void grow() {
        if (bits_ >= kHashBits) throw std::bad_alloc();  // 2^28 distinct scalars: far past any memory
        const unsigned bits = capacity_ == 0 ? 10 : bits_ + 1;
        const std::size_t capacity = std::size_t(1) << bits;
        std::unique_ptr<Slot, Free> slots = allocate(capacity);
        Slot *const fresh = slots.get();
        const std::size_t mask = capacity - 1;
        for (std::size_t k = 0; k < capacity_; ++k) {
            const Slot &slot = slots_.get()[k];
            if (slot.objectPlusOne == 0) continue;
            std::size_t i = (slot.tag & kHashMask) >> (kHashBits - bits);
            while (fresh[i].objectPlusOne != 0) i = (i + 1) & mask;
            fresh[i] = slot;
        }
        slots_ = std::move(slots);
        capacity_ = capacity;
        bits_ = bits;
    }

    std::unique_ptr<Slot, Free> slots_;
    std::size_t capacity_ = 0;
    unsigned bits_ = 0;
    std::size_t used_ = 0;
};

ScalarKey keyOf(const Value &value) {
    switch (value.type()) {
    case Type::String: return {ScalarKind::String, 0, &value.string()};
    case Type::Data: return {ScalarKind::Data, 0, &value.data().bytes};
    case Type::Integer: {
        const Integer i = value.integer();
        if (i.isBeyondSigned()) return {ScalarKind::BigInteger, i.asUnsigned()};
        return {ScalarKind::Integer, static_cast<std::uint64_t>(i.asSigned())};
    }
    case Type::Real: return {ScalarKind::Real, std::bit_cast<std::uint64_t>(value.real())};
    case Type::Date: return {ScalarKind::Date, std::bit_cast<std::uint64_t>(value.date().secondsSinceReferenceDate)};
    case Type::Boolean: return {ScalarKind::Boolean, value.boolean() ? 1u : 0u};
    case Type::Uid: return {ScalarKind::Uid, value.uid().value};
    case Type::Array:
    case Type::Dictionary: break;
    }
    return {ScalarKind::Boolean};  // containers never reach here
}

// --- Encoding helpers -------------------------------------------------------

unsigned widthFor(std::uint64_t largest) {
    if (largest <= 0xFF) return 1;
    if (largest <= 0xFFFF) return 2;
    if (largest <= 0xFFFFFFFFull) return 4;
    return 8;
}

void appendBigEndian(std::string &out, std::uint64_t value, unsigned width) {
    char buffer[8];
    for (unsigned i = 0; i < width; ++i) buffer[i] = static_cast<char>(value >> (8 * (width - 1 - i)));
    out.append(buffer, width);
}

// An integer object for a non-negative value, in the fewest bytes.
void appendUnsignedInteger(std::string &out, std::uint64_t value) {
    if (value <= 0xFF) {
        out.push_back(static_cast<char>(0x10));
        out.push_back(static_cast<char>(value));
    } else if (value <= 0xFFFF) {
        out.push_back(static_cast<char>(0x11));
        appendBigEndian(out, value, 2);
    } else if (value <= 0xFFFFFFFFull) {
        out.push_back(static_cast<char>(0x12));
        appendBigEndian(out, value, 4);
    } else {
        out.push_back(static_cast<char>(0x13));
        appendBigEndian(out, value, 8);
    }
}

// A marker with its count: in the low nibble below 15, else an integer after it.
void appendMarker(std::string &out, Kind kind, std::uint64_t count) {
    if (count < kCountFollows) {
        out.push_back(static_cast<char>((kind << 4) | count));
        return;
    }
    out.push_back(static_cast<char>((kind << 4) | kCountFollows));
    appendUnsignedInteger(out, count);
}

// --- The writer -------------------------------------------------------------

class BinaryWriter {
public:
    std::string write(const Value &root) {
        number(root, 0);
        refSize_ = widthFor(objectCount_ - 1);
        // Pass one knows every object's size, so the output is allocated once.
        const std::uint64_t tableOffset = kHeaderSize + objectBytes_ + refCount_ * refSize_;
        const unsigned offsetSize = widthFor(lastObjectOffset(tableOffset));
        out_.reserve(tableOffset + objectCount_ * offsetSize + kTrailerSize);
        offsets_.reserve(objectCount_);
        out_.append(kMagic);
        if (root.isArray() || root.isDictionary()) {
            emitContainer(root);
        } else {
            offsets_.push_back(out_.size());
            emitScalar(root);
        }
        if (out_.size() != tableOffset || offsets_.size() != objectCount_)
            throw WriteFailure{Error{"internal error: the binary writer's two passes disagree"}};
        for (std::uint64_t offset : offsets_) appendBigEndian(out_, offset, offsetSize);
        out_.append(6, '\0');  // five unused bytes and the sort version
        out_.push_back(static_cast<char>(offsetSize));
        out_.push_back(static_cast<char>(refSize_));
        appendBigEndian(out_, objectCount_, 8);
        appendBigEndian(out_, 0, 8);  // the top object is always object 0
        appendBigEndian(out_, tableOffset, 8);
        return std::move(out_);
    }

private:
    // Offsets take the width of the largest one, the last object's: the
    // objects end at the table, and pass one remembers the last one's size.
    std::uint64_t lastObjectOffset(std::uint64_t tableOffset) const {
        return tableOffset - lastObjectSize_ - lastObjectSlots_ * refSize_;
    }

    // Pass one: the object number of `value`, numbering new objects as met.
    std::uint64_t number(const Value &value, int depth) {
        switch (value.type()) {
        case Type::Array: {
            const Array &items = value.array();
            const std::size_t first = openContainer(depth, items.size(), items.size());
            const std::uint64_t self = objectCount_ - 1;
            numberChildren(items.size(), [&](std::size_t i) -> const Value & { return items[i]; }, first, depth);
            return self;
        }
        case Type::Dictionary: {
            const Dictionary &dict = value.dictionary();
            const auto &entries = dict.entries();
            const std::size_t n = entries.size();
            const std::size_t first = openContainer(depth, n, 2 * n);
            const std::uint64_t self = objectCount_ - 1;
            // Keys first, prefetched in chunks like values.
            for (std::size_t base = 0; base < n; base += kChunk) {
                const std::size_t end = std::min(n, base + kChunk);
                Probe probes[kChunk];
                scalars_.reserveFor(end - base);
                for (std::size_t i = base; i < end; ++i) {
                    checkText(entries[i].first);
                    probes[i - base] = probeFor({ScalarKind::String, 0, &entries[i].first});
                    scalars_.prefetch(probes[i - base]);
                }
                for (std::size_t i = base; i < end; ++i)
                    refs_[first + i] = numberScalar(probes[i - base], [&] { return stringSize(entries[i].first); });
            }
            numberChildren(n, [&](std::size_t i) -> const Value & { return entries[i].second; }, first + n, depth);
            return self;
        }
        default: {
            const Probe probe = probeFor(keyOf(value));
            if (value.isString()) checkText(value.string());
            return numberScalar(probe, [&] { return scalarSize(value); });
        }
        }
    }

    static constexpr std::size_t kChunk = 16;

    // Numbers `count` children in order, writing their references from
    // refs_[first]. Scalars are hashed and their slots prefetched a chunk at
    // a time, so the cache misses of a record's fields overlap.
    template <typename ChildAt>
    void numberChildren(std::size_t count, ChildAt childAt, std::size_t first, int depth) {
        for (std::size_t base = 0; base < count; base += kChunk) {
            const std::size_t end = std::min(count, base + kChunk);
            Probe probes[kChunk];
            scalars_.reserveFor(end - base);
            for (std::size_t i = base; i < end; ++i) {
                const Value &child = childAt(i);
                if (child.isArray() || child.isDictionary()) continue;
                if (child.isString()) checkText(child.string());
                probes[i - base] = probeFor(keyOf(child));
                scalars_.prefetch(probes[i - base]);
            }
            for (std::size_t i = base; i < end; ++i) {
                const Value &child = childAt(i);
                std::uint64_t ref;
                if (child.isArray() || child.isDictionary())
                    ref = number(child, depth + 1);
                else
                    ref = numberScalar(probes[i - base], [&] { return scalarSize(child); });
                refs_[first + i] = static_cast<std::uint32_t>(ref);
            }
        }
    }

    // Numbers a container with `count` entries and `slots` references and
    // reserves its references; returns where they start in refs_.
    std::size_t openContainer(int depth, std::size_t count, std::size_t slots) {
        if (depth >= kMaxDepth)
            throw WriteFailure{Error{"containers nested deeper than " + std::to_string(kMaxDepth) + " levels"}};
        checkRoom();
        ++objectCount_;
        // The references' width is known only at the end: count them apart.
        lastObjectSize_ = markerSize(count);
        lastObjectSlots_ = slots;
        objectBytes_ += lastObjectSize_;
        refCount_ += slots;
        const std::size_t first = refs_.size();
        refs_.resize(first + slots);
        return first;
    }

    // Object numbers are kept in 32 bits; no tree that fits in memory needs more.
    void checkRoom() const {
        if (objectCount_ >= std::numeric_limits<std::uint32_t>::max())
            throw WriteFailure{Error{"too many objects for a binary property list"}};
    }

    template <typename SizeOf>
    std::uint32_t numberScalar(const Probe &probe, SizeOf sizeOf) {
        checkRoom();
        const std::uint32_t candidate = static_cast<std::uint32_t>(objectCount_);
        const std::uint32_t found = scalars_.findOrAdd(probe, candidate);
        if (found == candidate) {
            ++objectCount_;
            lastObjectSize_ = sizeOf();
            lastObjectSlots_ = 0;
            objectBytes_ += lastObjectSize_;
        }
        return found;
    }

    // Readers trust what the model holds, so a malformed string built by
    // hand stops here rather than becoming a malformed file.
    static void checkText(const std::string &s) {
        if (!utf8::isAscii(s) && !utf8::isValid(s)) throw WriteFailure{Error{"a string is not valid UTF-8"}};
    }

    static std::uint64_t markerSize(std::uint64_t count) {
        if (count < kCountFollows) return 1;
        return 2 + (count <= 0xFF ? 1 : count <= 0xFFFF ? 2 : count <= 0xFFFFFFFFull ? 4 : 8);
    }

    static std::uint64_t stringSize(const std::string &s) {
        if (utf8::isAscii(s)) return markerSize(s.size()) + s.size();
        const std::uint64_t units = utf8::utf16Length(s);
        return markerSize(units) + 2 * units;
    }

    // The encoded size of a scalar, as emitScalar writes it.
    static std::uint64_t scalarSize(const Value &value) {
        switch (value.type()) {
        case Type::String: return stringSize(value.string());
        case Type::Integer: {
            const Integer i = value.integer();
            if (i.isBeyondSigned()) return 17;
            if (i.isNegative()) return 9;
            return 1 + widthFor(i.asUnsigned());
        }
        case Type::Real:
        case Type::Date: return 9;
        case Type::Boolean: return 1;
        case Type::Data: return markerSize(value.data().bytes.size()) + value.data().bytes.size();
        case Type::Uid: return 1 + widthFor(value.uid().value);
        case Type::Array:
        case Type::Dictionary: break;
        }
        return 0;
    }

    // Pass two, for containers: writes `value` and then, in the same order as
    // pass one, every child that appears here for the first time.
    void emitContainer(const Value &value) {
        offsets_.push_back(out_.size());
        const std::size_t first = refCursor_;
        const bool isDict = value.isDictionary();
        const std::size_t n = isDict ? value.dictionary().size() : value.array().size();
        const std::size_t slots = isDict ? 2 * n : n;
        refCursor_ += slots;
        appendMarker(out_, isDict ? kDict : kArray, n);
        for (std::size_t i = 0; i < slots; ++i) appendBigEndian(out_, refs_[first + i], refSize_);
        if (isDict) {
            std::size_t i = 0;
            for (const auto &entry : value.dictionary())
                if (refs_[first + i++] == offsets_.size()) {
                    offsets_.push_back(out_.size());
                    emitString(entry.first);
                }
            i = n;
            for (const auto &entry : value.dictionary()) emitChild(entry.second, refs_[first + i++]);
        } else {
            std::size_t i = 0;
            for (const Value &item : value.array()) emitChild(item, refs_[first + i++]);
        }
    }

    void emitChild(const Value &value, std::uint32_t ref) {
        if (ref != offsets_.size()) return;  // written before: a shared scalar
        if (value.isArray() || value.isDictionary()) {
            emitContainer(value);
        } else {
            offsets_.push_back(out_.size());
            emitScalar(value);
        }
    }

    void emitString(const std::string &s) {
        if (utf8::isAscii(s)) {
            appendMarker(out_, kAsciiString, s.size());
            out_.append(s);
        } else {
            appendMarker(out_, kUtf16String, utf8::utf16Length(s));
            utf8::appendUtf16BigEndian(s, out_);
        }
    }

    void emitScalar(const Value &value) {
        switch (value.type()) {
        case Type::String: emitString(value.string()); break;
        case Type::Integer: {
            const Integer i = value.integer();
            if (i.isBeyondSigned()) {
                out_.push_back(static_cast<char>(0x14));
                appendBigEndian(out_, 0, 8);
                appendBigEndian(out_, i.asUnsigned(), 8);
            } else if (i.isNegative()) {
                out_.push_back(static_cast<char>(0x13));
                appendBigEndian(out_, static_cast<std::uint64_t>(i.asSigned()), 8);
            } else {
                appendUnsignedInteger(out_, i.asUnsigned());
            }
            break;
        }
        case Type::Real:
            out_.push_back(static_cast<char>(kDouble));
            appendBigEndian(out_, std::bit_cast<std::uint64_t>(value.real()), 8);
            break;
        case Type::Date:
            out_.push_back(static_cast<char>(kDateMarker));
            appendBigEndian(out_, std::bit_cast<std::uint64_t>(value.date().secondsSinceReferenceDate), 8);
            break;
        case Type::Boolean: out_.push_back(static_cast<char>(value.boolean() ? kTrue : kFalse)); break;
        case Type::Data:
            appendMarker(out_, kData, value.data().bytes.size());
            out_.append(value.data().bytes);
            break;
        case Type::Uid: {
            const std::uint32_t uid = value.uid().value;
            const unsigned width = widthFor(uid);
            out_.push_back(static_cast<char>((kUid << 4) | (width - 1)));
            appendBigEndian(out_, uid, width);
            break;
        }
        case Type::Array:
        case Type::Dictionary: break;
        }
    }

    ScalarTable scalars_;
    std::uint64_t objectCount_ = 0;
    std::vector<std::uint32_t> refs_;  // every container's child references, in numbering order
    std::size_t refCursor_ = 0;
    std::uint64_t objectBytes_ = 0;  // every object's size without its references
    std::uint64_t refCount_ = 0;     // references in all containers
    std::uint64_t lastObjectSize_ = 0;
    std::uint64_t lastObjectSlots_ = 0;
    unsigned refSize_ = 1;
    std::vector<std::uint64_t> offsets_;  // by object number
    std::string out_;
};

}  // namespace

Result<std::string> writeBinary(const Value &value) {
    try {
        return BinaryWriter().write(value);
    } catch (WriteFailure &failure) {
        return std::move(failure.error);
    } catch (const std::bad_alloc &) {
        return Error{"not enough memory to write the binary property list"};
    }
}

}  // namespace corvane::plist

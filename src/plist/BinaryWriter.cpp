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

#include <bit>
#include <cstring>
#include <limits>
#include <new>

namespace corvane::plist {

namespace {

using namespace bplist;

struct WriteFailure {
    Error error;
};

// --- De-duplication ---------------------------------------------------------

// The identity of a scalar: its kind and either its bits (numbers, dates,
// booleans, UIDs) or its bytes (strings, data).
enum class ScalarKind : std::uint8_t { String, Data, Integer, BigInteger, Real, Date, Boolean, Uid };

struct ScalarKey {
    ScalarKind kind;
    std::uint64_t bits = 0;
    std::string_view bytes{};
};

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

std::uint64_t hashOf(const ScalarKey &key) {
    const std::uint64_t h = (key.kind == ScalarKind::String || key.kind == ScalarKind::Data) ? hashBytes(key.bytes)
                                                                                            : mix(key.bits);
    return h ^ (static_cast<std::uint64_t>(key.kind) * 0x100000001B3ull);
}

// Open addressing with linear probing: far fewer allocations than a node
// map, which matters with a million scalars.
class ScalarTable {
public:
    // Returns the object number of an equal scalar seen before, or records
    // `candidate` as `key` and returns it.
    std::uint32_t findOrAdd(const ScalarKey &key, std::uint32_t candidate) {
        if ((used_ + 1) * 2 > slots_.size()) grow();
        const std::uint64_t hash = hashOf(key);
        std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot &slot = slots_[i];
            if (slot.object == kEmpty) {
                slot = Slot{key.bytes.data(), key.bytes.size(), key.bits, hash, candidate, key.kind};
                ++used_;
                return candidate;
            }
            if (slot.hash == hash && slot.kind == key.kind && slot.bits == key.bits &&
                std::string_view(slot.data, slot.size) == key.bytes)
                return slot.object;
        }
    }

private:
    static constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();
    struct Slot {
        const char *data = nullptr;
        std::size_t size = 0;
        std::uint64_t bits = 0;
        std::uint64_t hash = 0;
        std::uint32_t object = kEmpty;
        ScalarKind kind = ScalarKind::String;
    };

    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
        const std::size_t mask = slots_.size() - 1;
        for (const Slot &slot : old) {
            if (slot.object == kEmpty) continue;
            std::size_t i = slot.hash & mask;
            while (slots_[i].object != kEmpty) i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

ScalarKey keyOf(const Value &value) {
    switch (value.type()) {
    case Type::String: return {ScalarKind::String, 0, value.string()};
    case Type::Data: return {ScalarKind::Data, 0, value.data().bytes};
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
        offsets_.reserve(objectCount_);
        out_.append(kMagic);
        if (root.isArray() || root.isDictionary()) {
            emitContainer(root);
        } else {
            offsets_.push_back(out_.size());
            emitScalar(root);
        }
        const std::uint64_t tableOffset = out_.size();
        const unsigned offsetSize = widthFor(offsets_.empty() ? 0 : offsets_.back());
        out_.reserve(out_.size() + offsets_.size() * offsetSize + kTrailerSize);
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
    // Pass one: the object number of `value`, numbering new objects as met.
    std::uint64_t number(const Value &value, int depth) {
        switch (value.type()) {
        case Type::Array: {
            enter(depth);
            const std::uint64_t self = objectCount_++;
            const Array &items = value.array();
            const std::size_t first = refs_.size();
            refs_.resize(first + items.size());
            for (std::size_t i = 0; i < items.size(); ++i) {
                const std::uint64_t child = number(items[i], depth + 1);
                refs_[first + i] = static_cast<std::uint32_t>(child);
            }
            return self;
        }
        case Type::Dictionary: {
            enter(depth);
            const std::uint64_t self = objectCount_++;
            const Dictionary &dict = value.dictionary();
            const std::size_t first = refs_.size();
            const std::size_t n = dict.size();
            refs_.resize(first + 2 * n);
            std::size_t i = 0;
            for (const auto &entry : dict) refs_[first + i++] = numberString(entry.first);
            i = 0;
            for (const auto &entry : dict) {
                const std::uint64_t child = number(entry.second, depth + 1);
                refs_[first + n + i++] = static_cast<std::uint32_t>(child);
            }
            return self;
        }
        case Type::String: return numberString(value.string());
        default: return numberScalar(keyOf(value));
        }
    }

    void enter(int depth) {
        if (depth >= kMaxDepth)
            throw WriteFailure{Error{"containers nested deeper than " + std::to_string(kMaxDepth) + " levels"}};
        checkRoom();
    }

    // Object numbers are kept in 32 bits; no tree that fits in memory needs more.
    void checkRoom() const {
        if (objectCount_ >= std::numeric_limits<std::uint32_t>::max())
            throw WriteFailure{Error{"too many objects for a binary property list"}};
    }

    std::uint32_t numberScalar(const ScalarKey &key) {
        checkRoom();
        const std::uint32_t candidate = static_cast<std::uint32_t>(objectCount_);
        const std::uint32_t found = scalars_.findOrAdd(key, candidate);
        if (found == candidate) ++objectCount_;
        return found;
    }

    std::uint32_t numberString(const std::string &s) {
        // Readers trust what the model holds, so a malformed string built by
        // hand stops here rather than becoming a malformed file.
        if (!utf8::isAscii(s) && !utf8::isValid(s))
            throw WriteFailure{Error{"a string is not valid UTF-8"}};
        return numberScalar({ScalarKind::String, 0, s});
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

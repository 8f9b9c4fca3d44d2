// Writer for binary property lists (bplist00), in the shape Apple's writer
// gives them: object 0 is the root, scalars are de-duplicated by type and
// exact value (1 and 1.0 stay apart, reals compare by bits), arrays and
// dictionaries are not, and references and offsets take the fewest of 1, 2, 4
// or 8 bytes that fit. Dictionaries keep their order.
//
// Three passes over the tree. The first checks it and counts what to
// allocate. The second numbers the objects in the order they will be written
// (a container, then its keys, then its values, depth first), records every
// container's child references and adds up the objects' sizes; only then are
// the number of objects, the reference and offset sizes and the file's size
// known. The third walks the tree in the same order and writes each object
// the first time it appears, straight into its place in one buffer.
#include "BinaryEncoding.h"
#include "BinaryFormat.h"
#include "Codec.h"
#include "LargeBuffer.h"
#include "ScalarTable.h"
#include "Utf8.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <new>

namespace corvane::plist {

namespace {

using namespace bplist;

struct WriteFailure {
    Error error;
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

// --- Encoding helpers (the byte-level ones are in BinaryEncoding.h) --------

std::uint64_t stringSize(const std::string &s) { return stringObjectSize(s); }

// The encoded size of a scalar, as the writer puts it.
std::uint64_t scalarSize(const Value &value) {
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

// --- The writer -------------------------------------------------------------

class BinaryWriter {
public:
    std::string write(const Value &root) {
        survey(root, 0);
        refs_ = LargeArray<std::uint32_t>(surveyedSlots_, /*zeroed=*/false);
        // Every distinct key and scalar needs a slot; keys repeat from record
        // to record, so only a few are counted ahead and the table grows if
        // there are more.
        scalars_.reserveFor(surveyedScalars_ + std::min<std::uint64_t>(surveyedKeys_, 1024));
        number(root, 0);

        refSize_ = widthFor(objectCount_ - 1);
        const std::uint64_t tableOffset = kHeaderSize + objectBytes_ + refCount_ * refSize_;
        // Offsets take the width of the largest, the last object's: the
        // objects end at the table, and pass one remembers the last one's size.
        offsetSize_ = widthFor(tableOffset - lastObjectSize_ - lastObjectSlots_ * refSize_);
        const std::uint64_t total = tableOffset + objectCount_ * offsetSize_ + kTrailerSize;

        std::string out;
        out.reserve(total);
        adviseHugePages(out.data(), total);
        out.resize(total);
        base_ = out.data();
        table_ = base_ + tableOffset;
        w_ = putMagic(base_);
        if (root.isArray() || root.isDictionary()) {
            emitContainer(root);
        } else {
            startObject();
            emitScalar(root);
        }
        if (w_ != table_ || nextObject_ != objectCount_)
            throw WriteFailure{Error{"internal error: the binary writer's two passes disagree"}};
        char *t = base_ + total - kTrailerSize;
        t = std::fill_n(t, 6, '\0');  // five unused bytes and the sort version
        t = putByte(t, offsetSize_);
        t = putByte(t, refSize_);
        t = putBigEndian(t, objectCount_, 8);
        t = putBigEndian(t, 0, 8);  // the top object is always object 0
        putBigEndian(t, tableOffset, 8);
        return out;
    }

private:
    static constexpr std::size_t kChunk = 16;

    // Pass zero: checks depth and text, and counts what the later passes
    // allocate, so each array is allocated once.
    void survey(const Value &value, int depth) {
        switch (value.type()) {
        case Type::Array:
            checkDepth(depth);
            surveyedSlots_ += value.array().size();
            for (const Value &item : value.array()) survey(item, depth + 1);
            break;
        case Type::Dictionary:
            checkDepth(depth);
            surveyedSlots_ += 2 * value.dictionary().size();
            surveyedKeys_ += value.dictionary().size();
            for (const auto &entry : value.dictionary()) {
                checkText(entry.first);
                survey(entry.second, depth + 1);
            }
            break;
        case Type::String:
            checkText(value.string());
            ++surveyedScalars_;
            break;
        default: ++surveyedScalars_; break;
        }
    }

    static void checkDepth(int depth) {
        if (depth >= kMaxDepth)
            throw WriteFailure{Error{"containers nested deeper than " + std::to_string(kMaxDepth) + " levels"}};
    }

    // Readers trust what the model holds, so a malformed string built by
    // hand stops here rather than becoming a malformed file.
    static void checkText(const std::string &s) {
        if (!utf8::isAscii(s) && !utf8::isValid(s)) throw WriteFailure{Error{"a string is not valid UTF-8"}};
    }

    // Pass one: numbers the objects in writing order and records every
    // container's references. Returns the object number of `value`.
    std::uint64_t number(const Value &value, int depth) {
        switch (value.type()) {
        case Type::Array: {
            const Array &items = value.array();
            const std::uint64_t self = openContainer(items.size(), items.size());
            const std::size_t first = refsUsed_;
            refsUsed_ += items.size();
            numberChildren(items.size(), [&](std::size_t i) -> const Value & { return items[i]; }, first, depth);
            return self;
        }
        case Type::Dictionary: {
            const auto &entries = value.dictionary().entries();
            const std::size_t n = entries.size();
            const std::uint64_t self = openContainer(n, 2 * n);
            const std::size_t first = refsUsed_;
            refsUsed_ += 2 * n;
            // Keys first, prefetched a chunk at a time like the values.
            for (std::size_t base = 0; base < n; base += kChunk) {
                const std::size_t end = std::min(n, base + kChunk);
                Probe probes[kChunk];
                scalars_.reserveFor(end - base);
                for (std::size_t i = base; i < end; ++i) {
                    probes[i - base] = probeFor({ScalarKind::String, 0, &entries[i].first});
                    scalars_.prefetch(probes[i - base]);
                }
                for (std::size_t i = base; i < end; ++i)
                    refs_[first + i] = numberScalar(probes[i - base], [&] { return stringSize(entries[i].first); });
            }
            numberChildren(n, [&](std::size_t i) -> const Value & { return entries[i].second; }, first + n, depth);
            return self;
        }
        default: return numberScalar(probeFor(keyOf(value)), [&] { return scalarSize(value); });
        }
    }

    // Numbers `count` children in order, writing their references from
    // refs_[first]. The scalars of a chunk are hashed and their slots
    // prefetched before any is looked up, so the cache misses overlap.
    template <typename ChildAt>
    void numberChildren(std::size_t count, ChildAt childAt, std::size_t first, int depth) {
        for (std::size_t base = 0; base < count; base += kChunk) {
            const std::size_t end = std::min(count, base + kChunk);
            Probe probes[kChunk];
            scalars_.reserveFor(end - base);
            for (std::size_t i = base; i < end; ++i) {
                const Value &child = childAt(i);
                if (child.isArray() || child.isDictionary()) continue;
                probes[i - base] = probeFor(keyOf(child));
                scalars_.prefetch(probes[i - base]);
            }
            for (std::size_t i = base; i < end; ++i) {
                const Value &child = childAt(i);
                const std::uint64_t ref = (child.isArray() || child.isDictionary())
                                              ? number(child, depth + 1)
                                              : numberScalar(probes[i - base], [&] { return scalarSize(child); });
                refs_[first + i] = static_cast<std::uint32_t>(ref);
            }
        }
    }

    // Object numbers are kept in 32 bits; no tree that fits in memory needs more.
    void checkRoom() const {
        if (objectCount_ >= std::numeric_limits<std::uint32_t>::max())
            throw WriteFailure{Error{"too many objects for a binary property list"}};
    }

    std::uint64_t openContainer(std::size_t count, std::size_t slots) {
        checkRoom();
        // The references' width is known only at the end: they are counted apart.
        lastObjectSize_ = markerSize(count);
        lastObjectSlots_ = slots;
        objectBytes_ += lastObjectSize_;
        refCount_ += slots;
        return objectCount_++;
    }

    template <typename SizeOf>
    std::uint32_t numberScalar(const Probe &probe, SizeOf sizeOf) {
        checkRoom();
        const auto candidate = static_cast<std::uint32_t>(objectCount_);
        const std::uint32_t found = scalars_.findOrAdd(probe, candidate);
        if (found == candidate) {
            ++objectCount_;
            lastObjectSize_ = sizeOf();
            lastObjectSlots_ = 0;
            objectBytes_ += lastObjectSize_;
        }
        return found;
    }

    // --- Pass two: the bytes, in numbering order -----------------------------

    // Records where the next object starts in the offset table.
    void startObject() {
        putBigEndian(table_ + nextObject_ * offsetSize_, static_cast<std::uint64_t>(w_ - base_), offsetSize_);
        ++nextObject_;
    }

    // Writes `value` and then, in numbering order, every child that appears
    // here for the first time.
    void emitContainer(const Value &value) {
        startObject();
        const std::size_t first = refCursor_;
        const bool isDict = value.isDictionary();
        const std::size_t n = isDict ? value.dictionary().size() : value.array().size();
        const std::size_t slots = isDict ? 2 * n : n;
        refCursor_ += slots;
        w_ = putMarker(w_, isDict ? kDict : kArray, n);
        const std::uint32_t *refs = refs_.data() + first;
        w_ = putReferences(w_, refs, slots, refSize_);
        if (isDict) {
            std::size_t i = 0;
            for (const auto &entry : value.dictionary())
                if (refs[i++] == nextObject_) {
                    startObject();
                    emitString(entry.first);
                }
            for (const auto &entry : value.dictionary()) emitChild(entry.second, refs[i++]);
        } else {
            std::size_t i = 0;
            for (const Value &item : value.array()) emitChild(item, refs[i++]);
        }
    }

    void emitChild(const Value &value, std::uint32_t ref) {
        if (ref != nextObject_) return;  // written before: a shared scalar
        if (value.isArray() || value.isDictionary()) {
            emitContainer(value);
        } else {
            startObject();
            emitScalar(value);
        }
    }

    void emitString(const std::string &s) { w_ = putString(w_, s); }

    void emitScalar(const Value &value) {
        switch (value.type()) {
        case Type::String: emitString(value.string()); break;
        case Type::Integer: {
            const Integer i = value.integer();
            if (i.isBeyondSigned()) {
                w_ = putByte(w_, 0x14);
                w_ = putBigEndian(w_, 0, 8);
                w_ = putBigEndian(w_, i.asUnsigned(), 8);
            } else if (i.isNegative()) {
                w_ = putByte(w_, 0x13);
                w_ = putBigEndian(w_, static_cast<std::uint64_t>(i.asSigned()), 8);
            } else {
                w_ = putUnsignedInteger(w_, i.asUnsigned());
            }
            break;
        }
        case Type::Real:
            w_ = putByte(w_, kDouble);
            w_ = putBigEndian(w_, std::bit_cast<std::uint64_t>(value.real()), 8);
            break;
        case Type::Date:
            w_ = putByte(w_, kDateMarker);
            w_ = putBigEndian(w_, std::bit_cast<std::uint64_t>(value.date().secondsSinceReferenceDate), 8);
            break;
        case Type::Boolean: w_ = putByte(w_, value.boolean() ? kTrue : kFalse); break;
        case Type::Data: {
            const std::string &bytes = value.data().bytes;
            w_ = putMarker(w_, kData, bytes.size());
            w_ = std::copy(bytes.begin(), bytes.end(), w_);
            break;
        }
        case Type::Uid: {
            const std::uint32_t uid = value.uid().value;
            const unsigned width = widthFor(uid);
            w_ = putByte(w_, (kUid << 4) | (width - 1));
            w_ = putBigEndian(w_, uid, width);
            break;
        }
        case Type::Array:
        case Type::Dictionary: break;
        }
    }

    // Pass zero
    std::uint64_t surveyedSlots_ = 0;
    std::uint64_t surveyedScalars_ = 0;
    std::uint64_t surveyedKeys_ = 0;
    // Pass one
    ScalarTable scalars_;
    LargeArray<std::uint32_t> refs_;  // every container's child references, in numbering order
    std::size_t refsUsed_ = 0;
    std::uint64_t objectCount_ = 0;
    std::uint64_t objectBytes_ = 0;  // every object's size without its references
    std::uint64_t refCount_ = 0;     // references in all containers
    std::uint64_t lastObjectSize_ = 0;
    std::uint64_t lastObjectSlots_ = 0;
    // Pass two
    unsigned refSize_ = 1;
    unsigned offsetSize_ = 1;
    char *base_ = nullptr;
    char *table_ = nullptr;
    char *w_ = nullptr;
    std::size_t refCursor_ = 0;
    std::uint64_t nextObject_ = 0;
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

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
// the first time it appears. Every check happens in the first pass, so a
// write that fails has handed nothing to its sink.
//
// The writer is a template over a tree with ValueTree's interface
// (ValueTree.h), so values in memory and trees over other inputs share it.
// The string views a tree hands out (string, data, Entry::key) must stay
// valid for the whole write: the de-duplication table refers to them.
//
// Into memory the file is written straight into its place in one buffer of
// its exact size. To a sink the objects go through a buffer of about 1 MiB
// handed over whenever it fills; only the offset table (an offset per
// object) is kept whole, and follows the objects.
#pragma once

#include "BinaryEncoding.h"
#include "BinaryFormat.h"
#include "Codec.h"
#include "LargeBuffer.h"
#include "ScalarTable.h"
#include "TextOutput.h"
#include "Utf8.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::plist {

namespace binarywriter {

struct WriteFailure {
    Error error;
};

inline void fail(std::string message) { throw WriteFailure{Error{std::move(message)}}; }

}  // namespace binarywriter

template <class Tree>
class BinaryPlistWriter {
public:
    using Node = typename Tree::Node;

    explicit BinaryPlistWriter(Tree &tree) : tree_(tree) {}

    // Checks and numbers the tree; then fileSize() is known. Throws
    // binarywriter::WriteFailure or std::bad_alloc.
    void plan(const Node &root) {
        survey(root, 0);
        refs_ = LargeArray<std::uint32_t>(surveyedSlots_, /*zeroed=*/false);
        // Every distinct key and scalar needs a slot; keys repeat from record
        // to record, so only a few are counted ahead and the table grows if
        // there are more.
        scalars_.reserveFor(surveyedScalars_ + std::min<std::uint64_t>(surveyedKeys_, 1024));
        number(root, 0);

        refSize_ = layout_.refSize();
        tableOffset_ = layout_.tableOffset();
        offsetSize_ = layout_.offsetSize();
    }

    std::uint64_t fileSize() const { return layout_.fileSize(); }

    // Writes the planned tree into `out`, which holds nothing yet: into
    // memory (made for fileSize() bytes, so it never grows) or to its sink.
    // Throws as plan() does, and SinkRefused.
    void write(const Node &root, TextOutput &out) {
        out_ = &out;
        const std::uint64_t tableBytes = layout_.objectCount * offsetSize_;
        // In memory the offsets go straight into their place; to a sink they
        // wait in a table of their own.
        const bool inPlace = !out.toSink();
        if (inPlace) {
            out.room(fileSize());
            offsets_ = out.cursor() + tableOffset_;
        } else {
            offsetTable_ = LargeArray<char>(tableBytes, /*zeroed=*/false);
            offsets_ = offsetTable_.data();
        }
        put(bplist::kMagic);
        if (isContainer(root)) {
            emitContainer(root, 0);
        } else {
            startObject();
            emitScalar(root);
        }
        if (out.written() != tableOffset_ || nextObject_ != layout_.objectCount)
            binarywriter::fail("internal error: the binary writer's passes disagree");
        if (inPlace) out.advanceTo(out.cursor() + tableBytes);
        else put(std::string_view(offsets_, tableBytes));

        out.room(bplist::kTrailerSize);
        out.advanceTo(bplist::putTrailer(out.cursor(), offsetSize_, refSize_, layout_.objectCount, tableOffset_));
    }

private:
    static constexpr std::size_t kChunk = 16;
    // Long runs of bytes and references go out in pieces of this size, so
    // the sink's buffer never has to grow for them.
    static constexpr std::size_t kPiece = std::size_t(1) << 18;

    bool isContainer(const Node &node) const {
        const Type type = tree_.type(node);
        return type == Type::Array || type == Type::Dictionary;
    }

    // --- Pass zero: checks depth and text, and counts what the later passes
    // allocate, so each array is allocated once. -----------------------------

    void survey(const Node &node, int depth) {
        switch (tree_.type(node)) {
        case Type::Array: {
            checkDepth(depth);
            const auto items = tree_.enterArray(node, depth);
            surveyedSlots_ += items.count;
            for (std::uint64_t i = 0; i < items.count; ++i) survey(tree_.itemAt(items, i), depth + 1);
            tree_.leaveArray(items);
            break;
        }
        case Type::Dictionary: {
            checkDepth(depth);
            const auto entries = tree_.enterDictionary(node, depth, false);
            surveyedSlots_ += 2 * entries.size();
            surveyedKeys_ += entries.size();
            for (const auto &entry : entries) {
                checkText(entry.key);
                survey(tree_.valueOf(entry), depth + 1);
            }
            tree_.leaveDictionary(node);
            break;
        }
        case Type::String:
            checkText(tree_.string(node));
            ++surveyedScalars_;
            break;
        default: ++surveyedScalars_; break;
        }
    }

    static void checkDepth(int depth) {
        if (depth >= kMaxDepth)
            binarywriter::fail("containers nested deeper than " + std::to_string(kMaxDepth) + " levels");
    }

    // Readers trust what the model holds, so a malformed string built by
    // hand stops here rather than becoming a malformed file.
    static void checkText(std::string_view s) {
        if (!utf8::isAscii(s) && !utf8::isValid(s)) binarywriter::fail("a string is not valid UTF-8");
    }

    // --- Pass one: numbers the objects in writing order and records every
    // container's references. ------------------------------------------------

    // A scalar about to be looked up: its probe, and its bytes for strings and data.
    struct Lookup {
        Probe probe;
        std::string_view bytes;
        bool hasBytes = false;
    };

    static Lookup bitsLookup(ScalarKind kind, std::uint64_t bits) { return {probeForBits(kind, bits), {}, false}; }

    Lookup lookupFor(const Node &node) {
        switch (tree_.type(node)) {
        case Type::String: {
            const std::string_view s = tree_.string(node);
            return {probeForBytes(ScalarKind::String, s, 0), s, true};
        }
        case Type::Data: {
            const std::string_view bytes = tree_.data(node);
            return {probeForBytes(ScalarKind::Data, bytes, 0), bytes, true};
        }
        case Type::Integer: {
            const Integer i = tree_.integer(node);
            if (i.isBeyondSigned()) return bitsLookup(ScalarKind::BigInteger, i.asUnsigned());
            return bitsLookup(ScalarKind::Integer, static_cast<std::uint64_t>(i.asSigned()));
        }
        case Type::Real: return bitsLookup(ScalarKind::Real, std::bit_cast<std::uint64_t>(tree_.real(node)));
        case Type::Date:
            return bitsLookup(ScalarKind::Date, std::bit_cast<std::uint64_t>(tree_.date(node).secondsSinceReferenceDate));
        case Type::Boolean: return bitsLookup(ScalarKind::Boolean, tree_.boolean(node) ? 1u : 0u);
        case Type::Uid: return bitsLookup(ScalarKind::Uid, tree_.uid(node).value);
        case Type::Array:
        case Type::Dictionary: break;
        }
        return {};  // containers never come here
    }

    Lookup lookupForKey(std::string_view key) { return {probeForBytes(ScalarKind::String, key, 0), key, true}; }

    // The encoded size of a scalar, as the third pass writes it.
    std::uint64_t scalarSize(const Node &node) {
        switch (tree_.type(node)) {
        case Type::String: return bplist::stringObjectSize(tree_.string(node));
        case Type::Integer: {
            const Integer i = tree_.integer(node);
            if (i.isBeyondSigned()) return 17;
            if (i.isNegative()) return 9;
            return 1 + bplist::widthFor(i.asUnsigned());
        }
        case Type::Real:
        case Type::Date: return 9;
        case Type::Boolean: return 1;
        case Type::Data: {
            const std::uint64_t size = tree_.data(node).size();
            return bplist::markerSize(size) + size;
        }
        case Type::Uid: return 1 + bplist::widthFor(tree_.uid(node).value);
        case Type::Array:
        case Type::Dictionary: break;
        }
        return 0;
    }

    // Returns the object number of `node`.
    std::uint32_t number(const Node &node, int depth) {
        switch (tree_.type(node)) {
        case Type::Array: {
            const auto items = tree_.enterArray(node, depth);
            const std::size_t n = items.count;
            const std::uint32_t self = openContainer(n, n);
            const std::size_t first = refsUsed_;
            refsUsed_ += n;
            numberChildren(n, [&](std::size_t i) { return tree_.itemAt(items, i); }, first, depth);
            tree_.leaveArray(items);
            return self;
        }
        case Type::Dictionary: {
            const auto entries = tree_.enterDictionary(node, depth, false);
            const std::size_t n = entries.size();
            const std::uint32_t self = openContainer(n, 2 * n);
            const std::size_t first = refsUsed_;
            refsUsed_ += 2 * n;
            // Keys first, prefetched a chunk at a time like the values.
            for (std::size_t base = 0; base < n; base += kChunk) {
                const std::size_t end = std::min(n, base + kChunk);
                Lookup lookups[kChunk];
                scalars_.reserveFor(end - base);
                for (std::size_t i = base; i < end; ++i) {
                    lookups[i - base] = lookupForKey(entries[i].key);
                    scalars_.prefetch(lookups[i - base].probe);
                }
                for (std::size_t i = base; i < end; ++i) {
                    const std::string_view key = entries[i].key;
                    refs_[first + i] = numberScalar(lookups[i - base], [&] { return bplist::stringObjectSize(key); });
                }
            }
            numberChildren(n, [&](std::size_t i) { return tree_.valueOf(entries[i]); }, first + n, depth);
            tree_.leaveDictionary(node);
            return self;
        }
        default: return numberScalar(lookupFor(node), [&] { return scalarSize(node); });
        }
    }

    // Numbers `count` children in order, writing their references from
    // refs_[first]. The scalars of a chunk are hashed and their slots
    // prefetched before any is looked up, so the cache misses overlap.
    template <typename ChildAt>
    void numberChildren(std::size_t count, ChildAt childAt, std::size_t first, int depth) {
        for (std::size_t base = 0; base < count; base += kChunk) {
            const std::size_t end = std::min(count, base + kChunk);
            Lookup lookups[kChunk];
            scalars_.reserveFor(end - base);
            for (std::size_t i = base; i < end; ++i) {
                const Node child = childAt(i);
                if (isContainer(child)) continue;
                lookups[i - base] = lookupFor(child);
                scalars_.prefetch(lookups[i - base].probe);
            }
            for (std::size_t i = base; i < end; ++i) {
                const Node child = childAt(i);
                refs_[first + i] = isContainer(child)
                                       ? number(child, depth + 1)
                                       : numberScalar(lookups[i - base], [&] { return scalarSize(child); });
            }
        }
    }

    // Object numbers are kept in 32 bits; no tree that fits in memory needs more.
    void checkRoom() const {
        if (layout_.objectCount >= std::numeric_limits<std::uint32_t>::max())
            binarywriter::fail("too many objects for a binary property list");
    }

    std::uint32_t openContainer(std::size_t count, std::size_t slots) {
        checkRoom();
        return static_cast<std::uint32_t>(layout_.add(bplist::markerSize(count), slots));
    }

    // Strings and data are told apart by their bytes, which the table finds
    // through the index of their first occurrence in uniqueBytes_.
    template <typename SizeOf>
    std::uint32_t numberScalar(Lookup lookup, SizeOf sizeOf) {
        checkRoom();
        const auto candidate = static_cast<std::uint32_t>(layout_.objectCount);
        std::uint32_t found;
        if (lookup.hasBytes) {
            lookup.probe.payload = uniqueBytes_.size();
            found = scalars_.findOrAddWith(lookup.probe, candidate, [&](std::uint64_t stored) {
                return uniqueBytes_[stored] == lookup.bytes;
            });
            if (found == candidate) uniqueBytes_.push_back(lookup.bytes);
        } else {
            found = scalars_.findOrAdd(lookup.probe, candidate);
        }
        if (found == candidate) layout_.add(sizeOf(), 0);
        return found;
    }

    // --- Pass two: the bytes, in numbering order -----------------------------

    // Records where the next object starts in the offset table.
    void startObject() {
        const std::uint64_t at = out_->written();
        // A guard, not a check of the input: the offsets must stay inside
        // their table whatever the passes make of the tree.
        if (nextObject_ >= layout_.objectCount || at >= tableOffset_)
            binarywriter::fail("internal error: the binary writer's passes disagree");
        bplist::putBigEndian(offsets_ + nextObject_ * offsetSize_, at, offsetSize_);
        ++nextObject_;
    }

    // Copies bytes in pieces, so a long string or data never needs a buffer its size.
    void put(std::string_view bytes) {
        while (!bytes.empty()) {
            const std::size_t n = std::min(bytes.size(), kPiece);
            out_->room(n);
            out_->put(bytes.substr(0, n));
            bytes.remove_prefix(n);
        }
    }

    void putMarker(bplist::Kind kind, std::uint64_t count) {
        out_->room(bplist::markerSize(count));
        out_->advanceTo(bplist::putMarker(out_->cursor(), kind, count));
    }

    void putReferences(const std::uint32_t *refs, std::size_t count) {
        const std::size_t perPiece = kPiece / refSize_;
        while (count > 0) {
            const std::size_t n = std::min(count, perPiece);
            out_->room(n * refSize_);
            out_->advanceTo(bplist::putReferences(out_->cursor(), refs, n, refSize_));
            refs += n;
            count -= n;
        }
    }

    // Writes `node` and then, in numbering order, every child that appears
    // here for the first time.
    void emitContainer(const Node &node, int depth) {
        startObject();
        const std::uint32_t *refs = refs_.data() + refCursor_;
        if (tree_.type(node) == Type::Dictionary) {
            const auto entries = tree_.enterDictionary(node, depth, false);
            const std::size_t n = entries.size();
            refCursor_ += 2 * n;
            putMarker(bplist::kDict, n);
            putReferences(refs, 2 * n);
            for (std::size_t i = 0; i < n; ++i)
                if (refs[i] == nextObject_) {
                    startObject();
                    emitString(entries[i].key);
                }
            for (std::size_t i = 0; i < n; ++i) emitChild(tree_.valueOf(entries[i]), refs[n + i], depth);
            tree_.leaveDictionary(node);
        } else {
            const auto items = tree_.enterArray(node, depth);
            const std::size_t n = items.count;
            refCursor_ += n;
            putMarker(bplist::kArray, n);
            putReferences(refs, n);
            for (std::size_t i = 0; i < n; ++i) emitChild(tree_.itemAt(items, i), refs[i], depth);
            tree_.leaveArray(items);
        }
    }

    void emitChild(const Node &node, std::uint32_t ref, int parentDepth) {
        if (ref != nextObject_) return;  // written before: a shared scalar
        if (isContainer(node)) {
            emitContainer(node, parentDepth + 1);
        } else {
            startObject();
            emitScalar(node);
        }
    }

    // ASCII text as its bytes, anything else as UTF-16.
    void emitString(std::string_view s) {
        if (utf8::isAscii(s)) {
            putMarker(bplist::kAsciiString, s.size());
            put(s);
            return;
        }
        const std::uint64_t units = utf8::utf16Length(s);
        putMarker(bplist::kUtf16String, units);
        out_->room(2 * units);
        out_->advanceTo(utf8::writeUtf16BigEndian(s, out_->cursor()));
    }

    void emitScalar(const Node &node) {
        using namespace bplist;
        switch (tree_.type(node)) {
        case Type::String: emitString(tree_.string(node)); return;
        case Type::Data: {
            const std::string_view bytes = tree_.data(node);
            putMarker(kData, bytes.size());
            put(bytes);
            return;
        }
        case Type::Array:
        case Type::Dictionary: return;
        default: break;
        }
        out_->room(17);  // the largest fixed-size scalar, a 128-bit integer
        char *w = out_->cursor();
        switch (tree_.type(node)) {
        case Type::Integer: {
            const Integer i = tree_.integer(node);
            if (i.isBeyondSigned()) {
                w = putByte(w, 0x14);
                w = putBigEndian(w, 0, 8);
                w = putBigEndian(w, i.asUnsigned(), 8);
            } else if (i.isNegative()) {
                w = putByte(w, 0x13);
                w = putBigEndian(w, static_cast<std::uint64_t>(i.asSigned()), 8);
            } else {
                w = putUnsignedInteger(w, i.asUnsigned());
            }
            break;
        }
        case Type::Real:
            w = putByte(w, kDouble);
            w = putBigEndian(w, std::bit_cast<std::uint64_t>(tree_.real(node)), 8);
            break;
        case Type::Date:
            w = putByte(w, kDateMarker);
            w = putBigEndian(w, std::bit_cast<std::uint64_t>(tree_.date(node).secondsSinceReferenceDate), 8);
            break;
        case Type::Boolean: w = putByte(w, tree_.boolean(node) ? kTrue : kFalse); break;
        case Type::Uid: {
            const std::uint32_t uid = tree_.uid(node).value;
            const unsigned width = widthFor(uid);
            w = putByte(w, (kUid << 4) | (width - 1));
            w = putBigEndian(w, uid, width);
            break;
        }
        default: break;
        }
        out_->advanceTo(w);
    }

    Tree &tree_;
    // Pass zero
    std::uint64_t surveyedSlots_ = 0;
    std::uint64_t surveyedScalars_ = 0;
    std::uint64_t surveyedKeys_ = 0;
    // Pass one
    ScalarTable scalars_;
    std::vector<std::string_view> uniqueBytes_;  // each distinct string and data, first occurrence first
    LargeArray<std::uint32_t> refs_;             // every container's child references, in numbering order
    std::size_t refsUsed_ = 0;
    bplist::ObjectLayout layout_;
    unsigned refSize_ = 1;
    unsigned offsetSize_ = 1;
    std::uint64_t tableOffset_ = 0;
    // Pass two
    TextOutput *out_ = nullptr;
    LargeArray<char> offsetTable_;  // to a sink: the offsets, written after the objects
    char *offsets_ = nullptr;
    std::size_t refCursor_ = 0;
    std::uint64_t nextObject_ = 0;
};

namespace binarywriter {

// Runs a write, turning its failures into errors.
template <typename Write>
std::optional<Error> failureOf(Write write) {
    try {
        write();
        return std::nullopt;
    } catch (WriteFailure &failure) {
        return std::move(failure.error);
    } catch (const std::bad_alloc &) {
        return Error{"not enough memory to write the binary property list"};
    } catch (const SinkRefused &) {
        return Error{"the output could not be written"};
    }
}

}  // namespace binarywriter

// Writes the tree under `root` into `sink` in pieces of about 1 MiB. On
// failure the sink may have received part of the file, unless the tree
// itself cannot be written (too deep, a string that is not UTF-8): that is
// found before the first piece.
template <typename Tree>
std::optional<Error> writeBinaryTree(Tree &tree, typename Tree::Node root, const ChunkSink &sink) {
    return binarywriter::failureOf([&] {
        BinaryPlistWriter<Tree> writer(tree);
        writer.plan(root);
        TextOutput out(sink);
        writer.write(root, out);
        out.finish();
    });
}

// The whole file, in one buffer allocated once at its exact size.
template <typename Tree>
Result<std::string> writeBinaryTree(Tree &tree, typename Tree::Node root) {
    std::string file;
    const auto error = binarywriter::failureOf([&] {
        BinaryPlistWriter<Tree> writer(tree);
        writer.plan(root);
        TextOutput out(writer.fileSize());
        writer.write(root, out);
        file = out.finish();
    });
    if (error) return *error;
    return file;
}

}  // namespace corvane::plist

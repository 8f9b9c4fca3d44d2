// convertJsonToBinary: JSON text to a binary property list with no value
// tree, byte for byte what writeBinary gives for the tree readJson builds.
//
// The text is read onto an InternedJsonTape, where every distinct scalar
// already has a number, and the caller may then free the text. Two walks
// over the tape follow: the first numbers the objects in writing order (a
// container, then its keys, then its values, depth first; a scalar at its
// first appearance) and adds up their sizes, which fixes the reference and
// offset widths; the second writes the objects in that order, piece by piece
// to the sink, keeping only the offset table. Memory: the tape (8 bytes a
// value), the distinct scalars, and a number per scalar and container.
#include "BinaryEncoding.h"
#include "Codec.h"
#include "Hashing.h"
#include "InternedJsonTape.h"
#include "JsonEventReader.h"
#include "JsonToBinary.h"
#include "RepeatedKeys.h"
#include "TextOutput.h"
#include "TextPosition.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <new>

namespace corvane::plist {

namespace {

using namespace bplist;
using Tape = InternedJsonTape;

struct WriteFailure {
    Error error;
};

class TapeBinaryWriter {
public:
    explicit TapeBinaryWriter(const Tape &tape)
        : tape_(tape), entries_(tape.entries()), containers_(tape.containers()),
          scalarObject_(tape.scalarCount(), /*zeroed=*/false), containerObject_(tape.containers().size(), /*zeroed=*/true) {
        std::fill_n(scalarObject_.data(), scalarObject_.size(), kUnnumbered);
    }

    void write(const ChunkSink &sink) {
        number(0, 0);
        refSize_ = layout_.refSize();
        const std::uint64_t tableOffset = layout_.tableOffset();
        offsetSize_ = layout_.offsetSize();
        // Every object's slot is written once, so the table needs no zeroing.
        offsets_ = LargeArray<char>(static_cast<std::size_t>(layout_.objectCount * offsetSize_), /*zeroed=*/false);

        TextOutput out(sink);
        out_ = &out;
        out.room(kHeaderSize);
        out.advanceTo(putMagic(out.cursor()));
        emitChild(0, 0);  // an XML root may be a scalar
        if (out.written() != tableOffset || nextObject_ != layout_.objectCount)
            throw WriteFailure{Error{"internal error: the binary writer's two passes disagree"}};
        for (std::size_t done = 0; done < offsets_.size();) {
            const std::size_t piece = std::min<std::size_t>(offsets_.size() - done, TextOutput::kSinkBuffer);
            out.room(piece);
            out.put(std::string_view(offsets_.data() + done, piece));
            done += piece;
        }
        out.room(kTrailerSize);
        out.advanceTo(putTrailer(out.cursor(), offsetSize_, refSize_, layout_.objectCount, tableOffset));
        out.finish();
    }

private:
    static constexpr std::uint32_t kUnnumbered = std::numeric_limits<std::uint32_t>::max();

    struct Member {
        std::uint64_t key;    // the name's scalar number
        std::size_t value;    // the value's entry
    };
    struct Level {
        std::vector<std::size_t> items;
        std::vector<Member> members;
        SeededHashMap<std::uint64_t, std::size_t> seen;
    };

    // The entry after `entry` and everything inside it.
    std::size_t after(std::size_t entry) const {
        const std::uint64_t e = entries_[entry];
        const Tape::EntryKind kind = Tape::kindOf(e);
        if (kind == Tape::EntryKind::Array || kind == Tape::EntryKind::Object) return containers_[Tape::indexOf(e)].end;
        return entry + 1;
    }

    Level &levelAt(int depth) {
        while (levels_.size() <= std::size_t(depth)) levels_.emplace_back();
        return levels_[std::size_t(depth)];
    }

    // An array's item entries `depth` levels down.
    const std::vector<std::size_t> &items(std::size_t entry, int depth) {
        std::vector<std::size_t> &items = levelAt(depth).items;
        items.clear();
        const std::uint32_t count = containers_[Tape::indexOf(entries_[entry])].count;
        std::size_t child = entry + 1;
        for (std::uint32_t i = 0; i < count; ++i) {
            items.push_back(child);
            child = after(child);
        }
        return items;
    }

    // An object's members `depth` levels down, a repeated name kept in its
    // first place with its last value, as the JSON reader builds the tree.
    const std::vector<Member> &members(std::size_t entry, int depth) {
        Level &level = levelAt(depth);
        std::vector<Member> &members = level.members;
        members.clear();
        const std::uint32_t count = containers_[Tape::indexOf(entries_[entry])].count;
        if (count > kRepeatedKeyScanLimit) level.seen.clear();
        std::size_t member = entry + 1;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t key = Tape::indexOf(entries_[member]);
            const std::size_t value = member + 1;
            member = after(value);
            addMember(members, level.seen, count, key, value);
        }
        return members;
    }

    static void checkDepth(int depth) {
        if (depth >= kMaxDepth)
            throw WriteFailure{Error{"containers nested deeper than " + std::to_string(kMaxDepth) + " levels"}};
    }

    void checkRoom() const {
        if (layout_.objectCount >= kUnnumbered) throw WriteFailure{Error{"too many objects for a binary property list"}};
    }

    std::uint64_t scalarSize(std::uint64_t scalar) const {
        const std::uint64_t bits = tape_.scalarBits(scalar);
        switch (tape_.scalarKind(scalar)) {
        case Tape::ScalarKind::String: return stringObjectSize(tape_.scalarString(scalar));
        case Tape::ScalarKind::Integer:
            return static_cast<std::int64_t>(bits) < 0 ? 9 : 1 + widthFor(bits);
        case Tape::ScalarKind::BigInteger: return 17;
        case Tape::ScalarKind::Real:
        case Tape::ScalarKind::Date: return 9;
        case Tape::ScalarKind::Boolean: return 1;
        case Tape::ScalarKind::Data: return markerSize(tape_.scalarString(scalar).size()) + tape_.scalarString(scalar).size();
        case Tape::ScalarKind::Uid: return 1 + widthFor(bits);
        }
        return 0;
    }

    // --- Pass one: numbers and sizes -----------------------------------------

    void numberScalar(std::uint64_t scalar) {
        if (scalarObject_[scalar] != kUnnumbered) return;
        checkRoom();
        if (tape_.scalarKind(scalar) == Tape::ScalarKind::String) {
            const std::string_view text = tape_.scalarString(scalar);
            if (!utf8::isAscii(text) && !utf8::isValid(text)) throw WriteFailure{Error{"a string is not valid UTF-8"}};
        }
        scalarObject_[scalar] = static_cast<std::uint32_t>(layout_.add(scalarSize(scalar), 0));
    }

    void openContainer(std::size_t entry, std::uint64_t count, std::uint64_t slots) {
        checkRoom();
        containerObject_[Tape::indexOf(entries_[entry])] = static_cast<std::uint32_t>(layout_.add(markerSize(count), slots));
    }

    void number(std::size_t entry, int depth) {
        const std::uint64_t e = entries_[entry];
        switch (Tape::kindOf(e)) {
        case Tape::EntryKind::Scalar:
        case Tape::EntryKind::Key: numberScalar(Tape::indexOf(e)); return;
        case Tape::EntryKind::Array: {
            checkDepth(depth);
            const std::vector<std::size_t> &children = items(entry, depth);
            openContainer(entry, children.size(), children.size());
            for (const std::size_t child : children) number(child, depth + 1);
            return;
        }
        case Tape::EntryKind::Object: {
            checkDepth(depth);
            const std::vector<Member> &children = members(entry, depth);
            openContainer(entry, children.size(), 2 * children.size());
            for (const Member &member : children) numberScalar(member.key);
            for (const Member &member : children) number(member.value, depth + 1);
            return;
        }
        }
    }

    // --- Pass two: the bytes, in numbering order ------------------------------

    std::uint32_t objectOf(std::size_t entry) const {
        const std::uint64_t e = entries_[entry];
        const Tape::EntryKind kind = Tape::kindOf(e);
        if (kind == Tape::EntryKind::Array || kind == Tape::EntryKind::Object)
            return containerObject_[Tape::indexOf(e)];
        return scalarObject_[Tape::indexOf(e)];
    }

    void startObject() {
        putBigEndian(offsets_.data() + nextObject_ * offsetSize_, out_->written(), offsetSize_);
        ++nextObject_;
    }

    // Room for `n` bytes at the cursor; returns where they go.
    char *reserve(std::size_t n) {
        out_->room(n);
        return out_->cursor();
    }
    void advance(char *end) { out_->advanceTo(end); }

    void putRef(char *&w, std::uint32_t ref) const { w = putBigEndian(w, ref, refSize_); }

    void emitContainer(std::size_t entry, int depth) {
        startObject();
        if (Tape::kindOf(entries_[entry]) == Tape::EntryKind::Array) {
            const std::vector<std::size_t> &children = items(entry, depth);
            char *w = reserve(markerSize(children.size()) + children.size() * refSize_);
            w = putMarker(w, kArray, children.size());
            for (const std::size_t child : children) putRef(w, objectOf(child));
            advance(w);
            for (const std::size_t child : children) emitChild(child, depth + 1);
            return;
        }
        const std::vector<Member> &children = members(entry, depth);
        char *w = reserve(markerSize(children.size()) + 2 * children.size() * refSize_);
        w = putMarker(w, kDict, children.size());
        for (const Member &member : children) putRef(w, scalarObject_[member.key]);
        for (const Member &member : children) putRef(w, objectOf(member.value));
        advance(w);
        for (const Member &member : children)
            if (scalarObject_[member.key] == nextObject_) emitScalar(member.key);
        for (const Member &member : children) emitChild(member.value, depth + 1);
    }

    void emitChild(std::size_t entry, int depth) {
        const std::uint64_t e = entries_[entry];
        const Tape::EntryKind kind = Tape::kindOf(e);
        if (kind == Tape::EntryKind::Array || kind == Tape::EntryKind::Object) {
            emitContainer(entry, depth);
        } else if (scalarObject_[Tape::indexOf(e)] == nextObject_) {  // else written before: a shared scalar
            emitScalar(Tape::indexOf(e));
        }
    }

    void emitScalar(std::uint64_t scalar) {
        startObject();
        const std::uint64_t bits = tape_.scalarBits(scalar);
        switch (tape_.scalarKind(scalar)) {
        case Tape::ScalarKind::String: {
            const std::string_view text = tape_.scalarString(scalar);
            advance(putString(reserve(static_cast<std::size_t>(scalarSize(scalar))), text));
            return;
        }
        case Tape::ScalarKind::Integer: {
            char *w = reserve(9);
            if (static_cast<std::int64_t>(bits) < 0) {
                w = putByte(w, 0x13);
                advance(putBigEndian(w, bits, 8));
            } else {
                advance(putUnsignedInteger(w, bits));
            }
            return;
        }
        case Tape::ScalarKind::BigInteger: {
            char *w = putByte(reserve(17), 0x14);
            w = putBigEndian(w, 0, 8);
            advance(putBigEndian(w, bits, 8));
            return;
        }
        case Tape::ScalarKind::Real: advance(putBigEndian(putByte(reserve(9), kDouble), bits, 8)); return;
        case Tape::ScalarKind::Boolean: advance(putByte(reserve(1), bits ? kTrue : kFalse)); return;
        case Tape::ScalarKind::Date: advance(putBigEndian(putByte(reserve(9), kDateMarker), bits, 8)); return;
        case Tape::ScalarKind::Data: {
            const std::string_view bytes = tape_.scalarString(scalar);
            char *w = putMarker(reserve(static_cast<std::size_t>(scalarSize(scalar))), kData, bytes.size());
            std::memcpy(w, bytes.data(), bytes.size());
            advance(w + bytes.size());
            return;
        }
        case Tape::ScalarKind::Uid: {
            const unsigned width = widthFor(bits);
            advance(putBigEndian(putByte(reserve(5), (kUid << 4) | (width - 1)), bits, width));
            return;
        }
        }
    }

    const Tape &tape_;
    const GrowingArray<std::uint64_t> &entries_;
    const GrowingArray<Tape::Container> &containers_;
    // Sized by the file, in huge pages when large (LargeBuffer.h).
    LargeArray<std::uint32_t> scalarObject_;     // per distinct scalar: its object number
    LargeArray<std::uint32_t> containerObject_;  // per container: its object number
    std::deque<Level> levels_;                    // one per depth; a deque keeps them in place as it grows
    // Pass one
    ObjectLayout layout_;
    // Pass two
    unsigned refSize_ = 1;
    unsigned offsetSize_ = 1;
    LargeArray<char> offsets_;
    TextOutput *out_ = nullptr;
    std::uint64_t nextObject_ = 0;
};

}  // namespace

std::optional<Error> writeTapeAsBinary(const InternedJsonTape &tape, const ChunkSink &sink) {
    try {
        TapeBinaryWriter(tape).write(sink);
        return std::nullopt;
    } catch (WriteFailure &failure) {
        return std::move(failure.error);
    } catch (const SinkRefused &) {
        return Error{"the output could not be written"};
    } catch (const std::bad_alloc &) {
        return Error{"not enough memory to write the binary property list"};
    }
}

std::optional<Error> convertJsonToBinary(std::string_view text, const ChunkSink &sink,
                                         const std::function<void()> &textNoLongerNeeded) {
    try {
        InternedJsonTape tape(text);
        if (auto problem = JsonEventReader<InternedJsonTape>(text, tape).read())
            return Error::atLine(std::move(problem->message), lineNumberAt(text, problem->offset));
        tape.finishReading();
        if (textNoLongerNeeded) textNoLongerNeeded();
        return writeTapeAsBinary(tape, sink);
    } catch (const std::bad_alloc &) {  // while reading; the writer reports its own failures
        return Error{"not enough memory to write the binary property list"};
    }
}

}  // namespace corvane::plist

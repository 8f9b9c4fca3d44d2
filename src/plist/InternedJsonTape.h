// A JSON document recorded for conversion to a binary property list: 8 bytes
// a value and member name, with every distinct scalar stored once and named
// by a number in the order it first appears. It is a JsonEventReader handler.
// The XML reader records onto it too, with the scalars only property lists
// have (dates, data, UIDs).
//
// Why not JsonTape: a binary property list stores each distinct scalar once,
// so its writer must find equal scalars, which costs a hash table over the
// text's strings next to a 16-byte-a-value tape. Finding them while the text
// is read leaves the writer an array lookup, keeps nothing of the text (the
// caller may free it once this is built) and takes about half the memory.
//
// Text output needs no equal scalars found: without interning (XML into
// JSON or XML) every scalar is simply appended, and the tape is walked as a
// tree (InternedTapeTree.h).
#pragma once

#include "Error.h"
#include "LargeBuffer.h"
#include "Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::plist {

class InternedJsonTape {
public:
    // How a binary property list tells scalars apart: 1 and 1.0 are
    // different objects, so are integers that need 128 bits.
    enum class ScalarKind : std::uint8_t { String, Integer, BigInteger, Real, Boolean, Date, Data, Uid };
    enum class EntryKind : std::uint8_t { Array, Object, Key, Scalar };

    struct Container {
        std::uint32_t count;  // items, or members (each a Key entry, then its value)
        std::uint32_t end;    // the index of the first entry after it
    };

    enum class Interning : std::uint8_t { EqualScalarsOnce, EveryScalar };

    // `text` is what the event reader reads; it need not outlive the tape.
    explicit InternedJsonTape(std::string_view text, Interning interning = Interning::EqualScalarsOnce);

    // Entries: the kind in the low two bits; above them a container's index
    // in containers(), or a key's or scalar's number.
    const GrowingArray<std::uint64_t> &entries() const { return entries_; }
    static EntryKind kindOf(std::uint64_t entry) { return static_cast<EntryKind>(entry & 3); }
    static std::uint64_t indexOf(std::uint64_t entry) { return entry >> 2; }
    const GrowingArray<Container> &containers() const { return containers_; }

    std::size_t scalarCount() const { return scalars_.size(); }
    ScalarKind scalarKind(std::uint64_t scalar) const { return scalars_[scalar].kind; }
    // Integer, BigInteger (unsigned), Real, Boolean, Date (seconds as a
    // double), Uid: the value's bits.
    std::uint64_t scalarBits(std::uint64_t scalar) const { return scalars_[scalar].bits; }
    // A String's text or Data's bytes.
    std::string_view scalarString(std::uint64_t scalar) const {
        const Scalar &entry = scalars_[scalar];
        return std::string_view(strings_.data() + entry.bits, entry.size);
    }

    // Frees what only reading needed.
    void finishReading();

    // The event handler.
    void beginArray() { open(EntryKind::Array); }
    void beginObject() { open(EntryKind::Object); }
    void endArray() { close(); }
    void endObject() { close(); }
    void key(std::string_view name) {
        Open &object = open_.back();
        ++object.children;
        if (object.onlyUidKeys && name != kUidKey) object.onlyUidKeys = false;
        addBytes(EntryKind::Key, ScalarKind::String, name);
    }
    void string(std::string_view value) {
        countValue();
        addBytes(EntryKind::Scalar, ScalarKind::String, value);
    }
    void integer(Integer value);
    void real(double value);
    void boolean(bool value) {
        countValue();
        addBits(ScalarKind::Boolean, value ? 1 : 0);
    }
    // Property-list values beyond JSON.
    void date(Date value);
    void data(std::string_view bytes) {
        countValue();
        addBytes(EntryKind::Scalar, ScalarKind::Data, bytes);
    }
    // Ends an object; one that holds kUidKey alone (repeats folded, the last
    // value kept) with an integer in 0..2^32-1 becomes that UID instead, as
    // XML writes UIDs: <dict><key>CF$UID</key><integer>n</integer></dict>.
    static constexpr std::string_view kUidKey = "CF$UID";
    void endObjectOrUid();

private:
    struct Open {
        std::size_t container;
        std::size_t entry;  // the container's own entry
        bool array;
        bool onlyUidKeys = true;  // every member name so far is kUidKey
        std::uint64_t children = 0;
    };

    // A scalar read but not yet looked up. Looking a scalar up is a cache
    // miss in a table of megabytes, so scalars are looked up sixteen at a
    // time, each one's slot prefetched as it is read: the misses overlap
    // instead of following one another. Its entry waits with number 0 until
    // then; scalars are numbered in the order they were read, as before.
    struct Pending {
        std::uint64_t hash;
        std::uint64_t bits;  // the value's bits, or where its bytes are in pendingBytes_
        std::uint64_t entry;
        std::uint32_t size;  // bytes
        ScalarKind kind;
        bool hasBytes;
    };
    static constexpr std::size_t kPendingScalars = 16;
    // Longer strings and data are looked up at once (after those waiting),
    // not copied to wait.
    static constexpr std::size_t kLongestPendingBytes = 4096;

    // Inside an object the member name was counted already.
    void countValue() {
        if (!open_.empty() && open_.back().array) ++open_.back().children;
    }
    void open(EntryKind kind);
    void close();
    void add(EntryKind kind, std::uint64_t index) { entries_.push_back(static_cast<std::uint64_t>(kind) | index << 2); }

    // An entry for a string or data (of `entryKind`: a key or a scalar), or
    // for a value identified by its bits.
    void addBytes(EntryKind entryKind, ScalarKind kind, std::string_view bytes);
    void addBits(ScalarKind kind, std::uint64_t bits);
    // Looks up every pending scalar, in the order they were read, and fills in their entries.
    void resolvePending();
    std::uint64_t internBytes(ScalarKind kind, std::string_view bytes, std::uint64_t hash);
    std::uint64_t internBits(ScalarKind kind, std::uint64_t bits, std::uint64_t hash);
    // The number of the scalar equal to the one described, or a new one
    // (`text` is a string's or data's bytes, empty for other kinds).
    template <typename Equal>
    std::uint64_t intern(std::uint64_t hash, Equal equal, ScalarKind kind, std::uint64_t bits, std::string_view text);
    // A slot holds the low 32 bits of the scalar's hash above its number
    // plus one: most probes that miss are told apart there, without reading
    // the scalar, and growing needs no hashing again.
    static std::uint32_t tagOf(std::uint64_t slot) { return static_cast<std::uint32_t>(slot >> 32); }
    static std::uint64_t scalarOf(std::uint64_t slot) { return (slot & 0xFFFFFFFFu) - 1; }
    // A tag's first slot: its top bits, so the table is in the order of its
    // tags and doubling it moves every slot forward in order.
    std::size_t homeOf(std::uint32_t tag) const { return tag >> (32 - tableBits_); }
    void growTable();

    // A new scalar at the end.
    std::uint64_t append(ScalarKind kind, std::uint64_t bits, std::string_view text);

    const bool interning_;
    // Tens of megabytes for a large text, grown as read (GrowingArray: in
    // huge pages once large, moved without copying).
    GrowingArray<std::uint64_t> entries_;
    GrowingArray<Container> containers_;
    std::vector<Open> open_;
    // The distinct scalars, by number.
    // (One array, not one per field: comparing a scalar reads one cache
    // line, and one array's unfilled end costs one huge page, not three.)
    struct Scalar {
        std::uint64_t bits;  // a string's place in strings_, or the value's bits
        std::uint32_t size;  // a string's bytes
        ScalarKind kind;
    };
    GrowingArray<Scalar> scalars_;
    GrowingArray<char> strings_;
    // Open addressing over the scalars' hash tags and numbers (0: empty);
    // empty without interning.
    // (In huge pages once large: a table of megabytes is touched all over
    // at once, and each fresh 4 KiB page would cost a fault.)
    LargeArray<std::uint64_t> table_;
    unsigned tableBits_ = 0;
    std::vector<Pending> pending_;
    std::string pendingBytes_;
};

}  // namespace corvane::plist

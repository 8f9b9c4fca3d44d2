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
    const std::vector<std::uint64_t> &entries() const { return entries_; }
    static EntryKind kindOf(std::uint64_t entry) { return static_cast<EntryKind>(entry & 3); }
    static std::uint64_t indexOf(std::uint64_t entry) { return entry >> 2; }
    const std::vector<Container> &containers() const { return containers_; }

    std::size_t scalarCount() const { return kinds_.size(); }
    ScalarKind scalarKind(std::uint64_t scalar) const { return kinds_[scalar]; }
    // Integer, BigInteger (unsigned), Real, Boolean, Date (seconds as a
    // double), Uid: the value's bits.
    std::uint64_t scalarBits(std::uint64_t scalar) const { return bits_[scalar]; }
    // A String's text or Data's bytes.
    std::string_view scalarString(std::uint64_t scalar) const {
        return std::string_view(strings_).substr(bits_[scalar], sizes_[scalar]);
    }

    // Frees what only reading needed.
    void finishReading();

    // The event handler.
    void beginArray() { open(EntryKind::Array); }
    void beginObject() { open(EntryKind::Object); }
    void endArray() { close(); }
    void endObject() { close(); }
    void key(std::string_view name) {
        ++open_.back().children;
        add(EntryKind::Key, internString(name));
    }
    void string(std::string_view value) {
        countValue();
        add(EntryKind::Scalar, internString(value));
    }
    void integer(Integer value);
    void real(double value);
    void boolean(bool value) {
        countValue();
        add(EntryKind::Scalar, internBits(ScalarKind::Boolean, value ? 1 : 0));
    }
    // Property-list values beyond JSON.
    void date(Date value);
    void data(std::string_view bytes) {
        countValue();
        add(EntryKind::Scalar, internBytes(ScalarKind::Data, bytes));
    }
    // Ends an object; one that holds `name` alone (repeats folded, the last
    // value kept) with an integer in 0..2^32-1 becomes that UID instead, as
    // XML writes UIDs: <dict><key>CF$UID</key><integer>n</integer></dict>.
    void endObjectOrUid(std::string_view name);

private:
    struct Open {
        std::size_t container;
        std::size_t entry;  // the container's own entry
        bool array;
        std::uint64_t children = 0;
    };

    // Inside an object the member name was counted already.
    void countValue() {
        if (!open_.empty() && open_.back().array) ++open_.back().children;
    }
    void open(EntryKind kind);
    void close();
    void add(EntryKind kind, std::uint64_t index) { entries_.push_back(static_cast<std::uint64_t>(kind) | index << 2); }

    std::uint64_t internString(std::string_view text) { return internBytes(ScalarKind::String, text); }
    std::uint64_t internBytes(ScalarKind kind, std::string_view bytes);
    std::uint64_t internBits(ScalarKind kind, std::uint64_t bits);
    // The number of the scalar equal to the one described, or a new one
    // (`text` is a string's or data's bytes, empty for other kinds).
    template <typename Equal>
    std::uint64_t intern(std::uint64_t hash, Equal equal, ScalarKind kind, std::uint64_t bits, std::string_view text);
    // A slot holds the low 32 bits of the scalar's hash above its number
    // plus one: most probes that miss are told apart there, without reading
    // the scalar, and growing needs no hashing again.
    static std::uint32_t tagOf(std::uint64_t slot) { return static_cast<std::uint32_t>(slot >> 32); }
    static std::uint64_t scalarOf(std::uint64_t slot) { return (slot & 0xFFFFFFFFu) - 1; }
    void growTable();

    // A new scalar at the end.
    std::uint64_t append(ScalarKind kind, std::uint64_t bits, std::string_view text);

    const bool interning_;
    std::vector<std::uint64_t> entries_;
    std::vector<Container> containers_;
    std::vector<Open> open_;
    // The distinct scalars, by number.
    std::vector<ScalarKind> kinds_;
    std::vector<std::uint64_t> bits_;   // a string's place in strings_, or the value's bits
    std::vector<std::uint32_t> sizes_;  // a string's bytes
    std::string strings_;
    // Open addressing over the scalars' hash tags and numbers (0: empty);
    // empty without interning.
    std::vector<std::uint64_t> table_;
};

}  // namespace corvane::plist

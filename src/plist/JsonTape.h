// A JSON document recorded flat: one 16-byte entry per value and member name,
// in document order, each container knowing how many children follow it.
// It is a JsonEventReader handler.
//
// Why not build values straight from the events: a container's size is known
// only at its end, so a tree built from events allocates every container
// after its children. Such a tree is slow to walk and to free (three times
// slower to free, measured). From the tape, a reader allocates each container
// at its final size before its children, in document order, as a tree
// should lie in memory. The tape itself costs no allocation per value.
#pragma once

#include "Error.h"
#include "Value.h"

#include "LargeBuffer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::plist {

class JsonTape {
public:
    enum class Kind : std::uint8_t { Array, Object, Key, String, SignedInteger, UnsignedInteger, Real, Boolean };

    class Entry {
    public:
        Kind kind() const { return static_cast<Kind>(tag_ & kKindMask); }
        // Array: elements; Object: members (each a Key entry, then its value).
        std::uint64_t childCount() const { return tag_ >> kSizeShift; }
        // Array or Object: the index of the first entry after its last child,
        // so that a walk can step over it.
        std::uint64_t end() const { return payload_; }
        Integer integer() const {
            return kind() == Kind::SignedInteger ? Integer::fromSigned(static_cast<std::int64_t>(payload_))
                                                 : Integer::fromUnsigned(payload_);
        }
        double real() const;
        bool boolean() const { return payload_ != 0; }

    private:
        friend class JsonTape;
        static constexpr std::uint64_t kKindMask = 0x0F;
        static constexpr std::uint64_t kDecodedFlag = 0x10;  // the string lies in strings_, not in the text
        static constexpr int kSizeShift = 8;

        Entry(Kind kind, std::uint64_t size, std::uint64_t payload)
            : payload_(payload), tag_(static_cast<std::uint64_t>(kind) | size << kSizeShift) {}

        std::uint64_t payload_;  // string offset, integer or real bits, boolean, a container's end
        std::uint64_t tag_;      // kind, decoded flag, and the size (bytes of a string, children of a container)
    };

    // `text` is what the event reader reads; strings without escapes are kept
    // as places in it, so it must outlive the tape.
    explicit JsonTape(std::string_view text);

    const GrowingArray<Entry> &entries() const { return entries_; }
    // The value of a Key or String entry.
    std::string_view string(const Entry &entry) const {
        const std::size_t size = static_cast<std::size_t>(entry.tag_ >> Entry::kSizeShift);
        const char *base = entry.tag_ & Entry::kDecodedFlag ? strings_.data() : text_.data();
        return std::string_view(base + entry.payload_, size);
    }

    // The event handler.
    void beginArray() { open(Kind::Array); }
    void beginObject() { open(Kind::Object); }
    void endArray() { close(); }
    void endObject() { close(); }
    void key(std::string_view name) {
        ++open_.back().children;
        addString(Kind::Key, name);
    }
    void string(std::string_view value) {
        countValue();
        addString(Kind::String, value);
    }
    void integer(Integer value);
    void real(double value);
    void boolean(bool value) {
        countValue();
        entries_.push_back(Entry(Kind::Boolean, 0, value));
    }

private:
    struct Open {
        std::size_t entry;  // the container's own entry
        std::uint64_t children = 0;
    };

    // Inside an object the member name was counted already.
    void countValue() {
        if (!open_.empty() && entries_[open_.back().entry].kind() == Kind::Array) ++open_.back().children;
    }
    void open(Kind kind) {
        countValue();
        open_.push_back({entries_.size()});
        entries_.push_back(Entry(kind, 0, 0));
    }
    void close() {
        Entry &container = entries_[open_.back().entry];
        container.tag_ |= open_.back().children << Entry::kSizeShift;
        container.payload_ = entries_.size();
        open_.pop_back();
    }
    void addString(Kind kind, std::string_view value);

    std::string_view text_;
    std::string strings_;  // strings that had escapes, decoded
    GrowingArray<Entry> entries_;  // grown as read, in huge pages once large
    std::vector<Open> open_;
};

// Reads JSON text (UTF-8) onto `tape`, which was made for that text. On
// failure the error names the line where reading stopped.
std::optional<Error> readJsonOnto(JsonTape &tape, std::string_view text);

}  // namespace corvane::plist

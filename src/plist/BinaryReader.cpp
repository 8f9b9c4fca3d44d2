// Reader for binary property lists (bplist00).
//
// The input is hostile until proven otherwise. Before anything is allocated
// the trailer is checked against the file length, every size computation is
// overflow-checked, and every count is proven to fit in the bytes that remain.
//
// Decisions where the format leaves room:
// - null (0x00) has no property-list value and is refused; fill (0x0F) is
//   padding, never an object, and is refused where an object is expected.
// - A set (0xC) reads as an array of its members in stored order: the value
//   model has no set, and keeping the members beats refusing the file.
// - A 16-byte integer is read as a signed 128-bit number and must lie in
//   [-2^63, 2^64-1] (high 8 bytes all zero, or all one with the low 8 bytes
//   negative); anything else is refused, never clamped.
// - A float (0x22) widens to a double exactly.
// - A dictionary that holds a key twice keeps the key's first place and its
//   last value, like Apple's reader and the XML reader.
//
// Shared references. The value model is a tree, so an object referenced from
// two places is expanded twice. Writers share scalars only (strings, numbers,
// dates), which costs at most one value per reference slot; a hostile file
// instead shares containers to grow exponentially. Two budgets stop that:
// - values: at most one per reference slot the file's object area can hold
//   (its byte length divided by the reference size), plus 4,096 of slack for
//   writers that share a few small containers;
// - string and data bytes: at most 16 times the file size plus 64 MiB.
// A file whose expansion passes either budget fails with a message that says so.
#include "BinaryFormat.h"
#include "Codec.h"
#include "Utf8.h"

#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>

namespace corvane::plist {

namespace {

using namespace bplist;

constexpr std::uint64_t kValueSlack = 4096;
constexpr std::uint64_t kByteFactor = 16;
constexpr std::uint64_t kByteSlack = std::uint64_t(64) << 20;

struct ReadFailure {
    Error error;
};

[[noreturn]] void fail(std::string message, std::uint64_t offset) {
    throw ReadFailure{Error::atOffset(std::move(message), offset)};
}

std::string hexByte(unsigned value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "0x";
    s.push_back(digits[(value >> 4) & 0xF]);
    s.push_back(digits[value & 0xF]);
    return s;
}

// The largest number an unsigned big-endian field of `width` bytes holds.
constexpr std::uint64_t maxForWidth(unsigned width) {
    return width >= 8 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t(1) << (8 * width)) - 1;
}

class BinaryReader {
public:
    explicit BinaryReader(std::string_view bytes)
        : p_(reinterpret_cast<const unsigned char *>(bytes.data())), size_(bytes.size()) {}

    Value read() {
        readTrailer();
        checkOffsetTable();
        onPath_.assign(objectCount_, 0);
        valueBudget_ = (tableOffset_ - kHeaderSize) / refSize_ + 1 + kValueSlack;
        byteBudget_ = size_ * kByteFactor + kByteSlack;
        valuesLeft_ = valueBudget_;
        bytesLeft_ = byteBudget_;
        return readObject(topObject_, 0);
    }

private:
    std::uint64_t readUnsigned(std::uint64_t pos, unsigned width) const {
        std::uint64_t v = 0;
        for (unsigned i = 0; i < width; ++i) v = (v << 8) | p_[pos + i];
        return v;
    }

    void readTrailer() {
        if (size_ < kHeaderSize + kTrailerSize)
            fail("the file is too short to be a binary property list (" + std::to_string(size_) + " bytes)", 0);
        if (std::memcmp(p_, kMagic.data(), kMagic.size()) != 0)
            fail("the file does not start with the binary property list header \"bplist00\"", 0);
        const std::uint64_t t = size_ - kTrailerSize;
        offsetSize_ = p_[t + 6];
        refSize_ = p_[t + 7];
        objectCount_ = readUnsigned(t + 8, 8);
        topObject_ = readUnsigned(t + 16, 8);
        tableOffset_ = readUnsigned(t + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8)
            fail("the trailer gives an offset size of " + std::to_string(offsetSize_) + " bytes (1 to 8 allowed)",
                 t + 6);
        if (refSize_ < 1 || refSize_ > 8)
            fail("the trailer gives an object reference size of " + std::to_string(refSize_) +
                     " bytes (1 to 8 allowed)",
                 t + 7);
        if (objectCount_ == 0) fail("the trailer says the file holds no objects", t + 8);
        if (topObject_ >= objectCount_)
            fail("the top object " + std::to_string(topObject_) + " is not among the " +
                     std::to_string(objectCount_) + " objects",
                 t + 16);
        if (tableOffset_ <= kHeaderSize || tableOffset_ > t)
            fail("the offset table starts at byte " + std::to_string(tableOffset_) +
                     ", outside the object area",
                 t + 24);
        // The table must run exactly from its offset to the trailer.
        const std::uint64_t tableRoom = t - tableOffset_;
        if (objectCount_ > tableRoom / offsetSize_ || objectCount_ * offsetSize_ != tableRoom)
            fail("the offset table (" + std::to_string(objectCount_) + " entries of " +
                     std::to_string(offsetSize_) + " bytes from byte " + std::to_string(tableOffset_) +
                     ") does not end where the trailer begins",
                 t + 24);
        if (objectCount_ - 1 > maxForWidth(refSize_))
            fail("object references of " + std::to_string(refSize_) + " bytes cannot address " +
                     std::to_string(objectCount_) + " objects",
                 t + 7);
    }

    void checkOffsetTable() const {
        for (std::uint64_t i = 0; i < objectCount_; ++i) {
            const std::uint64_t at = tableOffset_ + i * offsetSize_;
            const std::uint64_t offset = readUnsigned(at, offsetSize_);
            if (offset < kHeaderSize || offset >= tableOffset_)
                fail("object " + std::to_string(i) + " is said to start at byte " + std::to_string(offset) +
                         ", outside the object area",
                     at);
        }
    }

    std::uint64_t offsetOf(std::uint64_t ref) const {
        return readUnsigned(tableOffset_ + ref * offsetSize_, offsetSize_);
    }

    // Fails unless `length` bytes from `pos` lie inside the object area.
    void need(std::uint64_t objectOffset, std::uint64_t pos, std::uint64_t length, const char *what) const {
        if (pos > tableOffset_ || length > tableOffset_ - pos)
            fail(std::string(what) + " needs " + std::to_string(length) + " bytes from byte " +
                     std::to_string(pos) + ", past the end of the object area",
                 objectOffset);
    }

    // The element count of the object whose marker is at `offset`; `start`
    // receives where its payload begins.
    std::uint64_t readCount(std::uint64_t offset, std::uint64_t &start) const {
        const unsigned low = p_[offset] & 0xF;
        if (low != kCountFollows) {
            start = offset + 1;
            return low;
        }
        need(offset, offset + 1, 1, "the count");
        const unsigned marker = p_[offset + 1];
        if ((marker >> 4) != kInt || (marker & 0xF) > 3)
            fail("the count of the object at byte " + std::to_string(offset) +
                     " is not an integer of 1, 2, 4 or 8 bytes (marker " + hexByte(marker) + ")",
                 offset + 1);
        const unsigned width = 1u << (marker & 0xF);
        need(offset, offset + 2, width, "the count");
        const std::uint64_t count = readUnsigned(offset + 2, width);
        if (width == 8 && count > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            fail("the object at byte " + std::to_string(offset) + " has a negative count", offset + 1);
        start = offset + 2 + width;
        return count;
    }

    void spendValue(std::uint64_t offset) {
        if (valuesLeft_ == 0)
            fail("shared references expand this file beyond " +
                     std::to_string(valueBudget_) +
                     " values, more than it has references for; refusing to expand it further",
                 offset);
        --valuesLeft_;
    }

    void spendBytes(std::uint64_t offset, std::uint64_t bytes) {
        if (bytes > bytesLeft_)
            fail("shared references expand the strings and data of this file beyond " +
                     std::to_string(byteBudget_) + " bytes; refusing to expand it further",
                 offset);
        bytesLeft_ -= bytes;
    }

    std::uint64_t readRef(std::uint64_t pos) const {
        const std::uint64_t ref = readUnsigned(pos, refSize_);
        if (ref >= objectCount_)
            fail("reference to object " + std::to_string(ref) + ", but the file holds only " +
                     std::to_string(objectCount_) + " objects",
                 pos);
        return ref;
    }

    // A string object (ASCII or UTF-16) as UTF-8; fails for any other type.
    std::string readString(std::uint64_t offset, const char *role) {
        const unsigned marker = p_[offset];
        const unsigned kind = marker >> 4;
        if (kind != kAsciiString && kind != kUtf16String)
            fail(std::string(role) + " at byte " + std::to_string(offset) + " is not a string (marker " +
                     hexByte(marker) + ")",
                 offset);
        std::uint64_t start = 0;
        const std::uint64_t count = readCount(offset, start);
        if (kind == kAsciiString) {
            need(offset, start, count, "the string");
            spendBytes(offset, count);
            std::string_view text(reinterpret_cast<const char *>(p_ + start), count);
            if (!utf8::isAscii(text)) {
                std::uint64_t bad = 0;
                while (static_cast<unsigned char>(text[bad]) < 0x80) ++bad;
                fail("byte " + hexByte(static_cast<unsigned char>(text[bad])) + " in an ASCII string",
                     start + bad);
            }
            return std::string(text);
        }
        if (count > std::numeric_limits<std::uint64_t>::max() / 2)
            fail("the UTF-16 string at byte " + std::to_string(offset) + " claims an impossible length", offset);
        need(offset, start, count * 2, "the UTF-16 string");
        spendBytes(offset, count * 2);
        std::string out;
        std::size_t badUnit = 0;
        if (!utf8::fromUtf16BigEndian(std::string_view(reinterpret_cast<const char *>(p_ + start), count * 2),
                                      out, &badUnit))
            fail("unpaired UTF-16 surrogate in a string", start + 2 * badUnit);
        return out;
    }

    Integer readInteger(std::uint64_t offset) const {
        const unsigned n = p_[offset] & 0xF;
        if (n > 4)
            fail("integer marker " + hexByte(p_[offset]) + " asks for " + std::to_string(1ull << n) +
                     " bytes; at most 16 are allowed",
                 offset);
        const unsigned width = 1u << n;
        need(offset, offset + 1, width, "the integer");
        if (width < 8) return Integer::fromUnsigned(readUnsigned(offset + 1, width));
        if (width == 8) return Integer::fromSigned(static_cast<std::int64_t>(readUnsigned(offset + 1, 8)));
        const std::uint64_t high = readUnsigned(offset + 1, 8);
        const std::uint64_t low = readUnsigned(offset + 9, 8);
        if (high == 0) return Integer::fromUnsigned(low);
        if (high == std::numeric_limits<std::uint64_t>::max() && (low >> 63) != 0)
            return Integer::fromSigned(static_cast<std::int64_t>(low));
        fail("16-byte integer outside the range -2^63 to 2^64-1", offset);
    }

    double readDouble(std::uint64_t offset, std::uint64_t pos) const {
        need(offset, pos, 8, "the real");
        return std::bit_cast<double>(readUnsigned(pos, 8));
    }

    Value readObject(std::uint64_t ref, int depth) {
        const std::uint64_t offset = offsetOf(ref);
        spendValue(offset);
        const unsigned marker = p_[offset];
        switch (marker >> 4) {
        case kSimple:
            if (marker == kFalse) return Value(false);
            if (marker == kTrue) return Value(true);
            if (marker == kNull) fail("null (marker 0x00) has no property-list value", offset);
            if (marker == kFill) fail("fill byte (marker 0x0F) where an object should be", offset);
            break;
        case kInt: return Value(readInteger(offset));
        case kReal:
            if (marker == kDouble) return Value(readDouble(offset, offset + 1));
            if (marker == kFloat) {
                need(offset, offset + 1, 4, "the real");
                return Value(static_cast<double>(std::bit_cast<float>(
                    static_cast<std::uint32_t>(readUnsigned(offset + 1, 4)))));
            }
            break;
        case kDate:
            if (marker == kDateMarker) return Value(Date{readDouble(offset, offset + 1)});
            break;
        case kData: {
            std::uint64_t start = 0;
            const std::uint64_t count = readCount(offset, start);
            need(offset, start, count, "the data");
            spendBytes(offset, count);
            return Value(Data{std::string(reinterpret_cast<const char *>(p_ + start), count)});
        }
        case kAsciiString:
        case kUtf16String: return Value(readString(offset, "the string"));
        case kUid: {
            const unsigned width = (marker & 0xF) + 1;
            if (width > 8) fail("UID marker " + hexByte(marker) + " asks for more than 8 bytes", offset);
            need(offset, offset + 1, width, "the UID");
            const std::uint64_t uid = readUnsigned(offset + 1, width);
            if (uid > std::numeric_limits<std::uint32_t>::max())
                fail("UID " + std::to_string(uid) + " is above 2^32-1", offset);
            return Value(Uid{static_cast<std::uint32_t>(uid)});
        }
        case kArray:
        case kSet: return readArray(ref, offset, depth);
        case kDict: return readDictionary(ref, offset, depth);
        default: break;
        }
        fail("unknown object marker " + hexByte(marker), offset);
    }

    // Marks a container as being on the current path; a repeat is a cycle.
    void enter(std::uint64_t ref, std::uint64_t offset, int depth) {
        if (depth >= kMaxDepth)
            fail("containers nested deeper than " + std::to_string(kMaxDepth) + " levels", offset);
        if (onPath_[ref])
            fail("object " + std::to_string(ref) + " contains itself (a reference cycle)", offset);
        onPath_[ref] = 1;
    }

    // Proves that `count` references of refSize_ bytes (times `perEntry`) fit
    // in the object area from `start`.
    void needRefs(std::uint64_t offset, std::uint64_t start, std::uint64_t count, unsigned perEntry) const {
        const std::uint64_t room = start <= tableOffset_ ? tableOffset_ - start : 0;
        if (count > room / refSize_ / perEntry)
            fail("a container of " + std::to_string(count) + " entries does not fit in the " +
                     std::to_string(room) + " bytes before the offset table",
                 offset);
    }

    Value readArray(std::uint64_t ref, std::uint64_t offset, int depth) {
        std::uint64_t start = 0;
        const std::uint64_t count = readCount(offset, start);
        needRefs(offset, start, count, 1);
        enter(ref, offset, depth);
        Array items;
        items.reserve(count);
        for (std::uint64_t i = 0; i < count; ++i)
            items.push_back(readObject(readRef(start + i * refSize_), depth + 1));
        onPath_[ref] = 0;
        return Value(std::move(items));
    }

    Value readDictionary(std::uint64_t ref, std::uint64_t offset, int depth) {
        std::uint64_t start = 0;
        const std::uint64_t count = readCount(offset, start);
        needRefs(offset, start, count, 2);
        enter(ref, offset, depth);
        const std::uint64_t valuesStart = start + count * refSize_;
        Dictionary dict;
        dict.reserve(count);
        // A repeated key keeps its first place and takes the last value, as
        // Apple's reader, plistlib and our XML reader do. Small dictionaries
        // (the common record) look for repeats by scanning, large ones
        // through an index; its views and pointers point into `dict`, whose
        // storage was reserved above and so never moves.
        constexpr std::uint64_t kScanLimit = 16;
        std::unordered_map<std::string_view, Value *> index;
        if (count > kScanLimit) index.reserve(count);
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t keyRef = readRef(start + i * refSize_);
            const std::uint64_t keyOffset = offsetOf(keyRef);
            spendValue(keyOffset);
            std::string key = readString(keyOffset, "the dictionary key");
            Value value = readObject(readRef(valuesStart + i * refSize_), depth + 1);
            Value *earlier = nullptr;
            if (count > kScanLimit) {
                const auto found = index.find(key);
                if (found != index.end()) earlier = found->second;
            } else {
                earlier = dict.find(key);
            }
            if (earlier) {
                *earlier = std::move(value);
                continue;
            }
            dict.appendUnchecked(std::move(key), std::move(value));
            if (count > kScanLimit) {
                // `dict` itself is not const; only its accessor is.
                auto &entry = dict.entries().back();
                index.emplace(entry.first, const_cast<Value *>(&entry.second));
            }
        }
        onPath_[ref] = 0;
        return Value(std::move(dict));
    }

    const unsigned char *p_;
    std::uint64_t size_;
    unsigned offsetSize_ = 0;
    unsigned refSize_ = 0;
    std::uint64_t objectCount_ = 0;
    std::uint64_t topObject_ = 0;
    std::uint64_t tableOffset_ = 0;
    std::vector<unsigned char> onPath_;
    std::uint64_t valueBudget_ = 0;
    std::uint64_t byteBudget_ = 0;
    std::uint64_t valuesLeft_ = 0;
    std::uint64_t bytesLeft_ = 0;
};

}  // namespace

Result<Value> readBinary(std::string_view bytes) {
    try {
        return BinaryReader(bytes).read();
    } catch (ReadFailure &failure) {
        return std::move(failure.error);
    } catch (const std::bad_alloc &) {
        return Error{"not enough memory to read the binary property list"};
    }
}

}  // namespace corvane::plist

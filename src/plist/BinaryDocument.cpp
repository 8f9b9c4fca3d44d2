/*
 * Reads a binary property list in place: ASCII strings and data come back as views into the input,
 * so the input must outlive them. The constructor checks the trailer and every offset-table entry.
 * Callers then walk the tree through visit, which types an object by its marker, the scalar
 * readers, enter for containers and key for dictionary keys. Every visited value and every string
 * or data byte is paid from a budget. When a budget first runs out, the whole tree is measured
 * once, and reading either continues under raised limits or stops with an expandsTooFar error.
 */
#include "BinaryDocument.h"

#include "BinaryFormat.h"
#include "Utf8.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace corvane::plist {

namespace {

using namespace bplist;

// These are the first budgets: one value per reference slot in the object area plus 4096, and 16
// bytes per input byte plus 64 MiB.
constexpr std::uint64_t kValueSlack = 4096;
constexpr std::uint64_t kByteFactor = 16;
constexpr std::uint64_t kByteSlack = std::uint64_t(64) << 20;
// These are the ceilings once the tree has been measured: 2^24 values and 2^29 bytes, unless the
// first budget was already larger.
constexpr std::uint64_t kExpandedValueLimit = std::uint64_t(1) << 24;
constexpr std::uint64_t kExpandedByteLimit = std::uint64_t(1) << 29;

// Caps at the largest uint64 instead of wrapping, so an overflowing measured size still compares
// above every limit.
std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

[[noreturn]] void fail(std::string message, std::uint64_t offset) {
    throw BinaryReadFailure{Error::atOffset(std::move(message), offset)};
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
    // A width of 8 or more is handled apart because shifting a 64-bit one by 64 is undefined;
    // width 1 gives 255 and width 2 gives 65535.
    return width >= 8 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t(1) << (8 * width)) - 1;
}

}  // namespace

BinaryDocument::BinaryDocument(std::string_view bytes)
    : p_(reinterpret_cast<const unsigned char *>(bytes.data())), size_(bytes.size()) {
    // The order matters: checkOffsetTable reads entries whose place and width readTrailer has just
    // proved, and the budgets divide by refSize_, which readTrailer proves is at least 1.
    readTrailer();
    checkOffsetTable();
    onPath_.assign(objectCount_, 0);
    // For example, 100 bytes between the header and the offset table with 1-byte references give a
    // first value budget of 100 + 1 + 4096 = 4197.
    valueBudget_ = (tableOffset_ - kHeaderSize) / refSize_ + 1 + kValueSlack;
    byteBudget_ = size_ * kByteFactor + kByteSlack;
    valuesLeft_ = valueBudget_;
    bytesLeft_ = byteBudget_;
}

std::uint64_t BinaryDocument::readUnsigned(std::uint64_t pos, unsigned width) const {
    std::uint64_t v = 0;
    // Big-endian: the bytes 0x01 0x02 at width 2 give 258. The caller must already know that the
    // bytes lie inside the input.
    for (unsigned i = 0; i < width; ++i) v = (v << 8) | p_[pos + i];
    return v;
}

void BinaryDocument::readTrailer() {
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
        fail("the trailer gives an offset size of " + std::to_string(offsetSize_) + " bytes (1 to 8 allowed)", t + 6);
    if (refSize_ < 1 || refSize_ > 8)
        fail("the trailer gives an object reference size of " + std::to_string(refSize_) + " bytes (1 to 8 allowed)",
             t + 7);
    if (objectCount_ == 0) fail("the trailer says the file holds no objects", t + 8);
    if (topObject_ >= objectCount_)
        fail("the top object " + std::to_string(topObject_) + " is not among the " + std::to_string(objectCount_) +
                 " objects",
             t + 16);
    if (tableOffset_ <= kHeaderSize || tableOffset_ > t)
        fail("the offset table starts at byte " + std::to_string(tableOffset_) + ", outside the object area", t + 24);
    // The table must run exactly from its offset to the trailer.
    const std::uint64_t tableRoom = t - tableOffset_;
    // The division test runs first so that objectCount_ * offsetSize_ cannot overflow; for
    // example, 12 bytes of table with 2-byte offsets must mean exactly 6 objects.
    if (objectCount_ > tableRoom / offsetSize_ || objectCount_ * offsetSize_ != tableRoom)
        fail("the offset table (" + std::to_string(objectCount_) + " entries of " + std::to_string(offsetSize_) +
                 " bytes from byte " + std::to_string(tableOffset_) + ") does not end where the trailer begins",
             t + 24);
    // References count objects from 0, so 1-byte references can address at most 256 objects.
    if (objectCount_ - 1 > maxForWidth(refSize_))
        fail("object references of " + std::to_string(refSize_) + " bytes cannot address " +
                 std::to_string(objectCount_) + " objects",
             t + 7);
}

void BinaryDocument::checkOffsetTable() const {
    for (std::uint64_t i = 0; i < objectCount_; ++i) {
        const std::uint64_t at = tableOffset_ + i * offsetSize_;
        const std::uint64_t offset = readUnsigned(at, offsetSize_);
        // Every object must begin after the header and before the offset table, so a marker read
        // at any listed offset lies inside the object area.
        if (offset < kHeaderSize || offset >= tableOffset_)
            fail("object " + std::to_string(i) + " is said to start at byte " + std::to_string(offset) +
                     ", outside the object area",
                 at);
    }
}

// Fails unless `length` bytes from `pos` lie inside the object area.
void BinaryDocument::need(std::uint64_t objectOffset, std::uint64_t pos, std::uint64_t length, const char *what) const {
    // Written as a subtraction so that pos + length cannot overflow; a read that ends exactly at
    // the offset table passes.
    if (pos > tableOffset_ || length > tableOffset_ - pos)
        fail(std::string(what) + " needs " + std::to_string(length) + " bytes from byte " + std::to_string(pos) +
                 ", past the end of the object area",
             objectOffset);
}

// The element count of the object whose marker is at `offset`; `start`
// receives where its payload begins.
std::uint64_t BinaryDocument::readCount(std::uint64_t offset, std::uint64_t &start) const {
    const unsigned low = p_[offset] & 0xF;
    // A low nibble other than kCountFollows is the count itself; otherwise an integer object right
    // after the marker holds the count.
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
    // The integer's low nibble 0 to 3 gives widths 1, 2, 4 or 8; for example, a low nibble of 1
    // means a 2-byte count.
    const unsigned width = 1u << (marker & 0xF);
    need(offset, offset + 2, width, "the count");
    const std::uint64_t count = readUnsigned(offset + 2, width);
    // integer() reads 8-byte integers as signed, so a set top bit here would be a negative count.
    if (width == 8 && count > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        fail("the object at byte " + std::to_string(offset) + " has a negative count", offset + 1);
    start = offset + 2 + width;
    return count;
}

void BinaryDocument::spendValue(std::uint64_t) {
    // The first exhaustion triggers one full measurement that may raise the budget; if the budget
    // is still zero afterwards, the file is refused.
    if (valuesLeft_ == 0) budgetSpent();
    if (valuesLeft_ == 0) refuseExpansion(true);
    --valuesLeft_;
}

void BinaryDocument::spendBytes(std::uint64_t, std::uint64_t bytes) {
    if (bytes > bytesLeft_) budgetSpent();
    if (bytes > bytesLeft_) refuseExpansion(false);
    bytesLeft_ -= bytes;
}

std::uint64_t BinaryDocument::valueLimit() const { return std::max(kExpandedValueLimit, valueBudget_); }
std::uint64_t BinaryDocument::byteLimit() const { return std::max(kExpandedByteLimit, byteBudget_); }

void BinaryDocument::refuseExpansion(bool values) const {
    Error error{values ? "expands to more than " + std::to_string(valueLimit()) + " values when written out; refusing"
                       : "expands to more than " + std::to_string(byteLimit()) +
                             " bytes of strings and data when written out; refusing"};
    // The flag lets callers tell an over-large expansion apart from a damaged file.
    error.expandsTooFar = true;
    throw BinaryReadFailure{std::move(error)};
}

void BinaryDocument::budgetSpent() {
    if (expansionMeasured_) return;
    expansionMeasured_ = true;
    // These vectors are scratch for this one measurement: sizes memoises each object's expansion,
    // and state tracks unseen, on-path and measured objects.
    std::vector<Expansion> sizes(objectCount_);
    std::vector<unsigned char> state(objectCount_, 0);
    const Expansion whole = measure(topObject_, 0, sizes, state);
    if (whole.values > valueLimit()) refuseExpansion(true);
    if (whole.bytes > byteLimit()) refuseExpansion(false);
    // Within the limit: read on. The walk spends no more than was measured,
    // but the budgets are the limit itself so that it stays bounded anyway.
    valuesLeft_ += valueLimit() - valueBudget_;
    // Both budgets grow by the gap between limit and old budget, so what was already spent stays
    // counted: 10 values left of 4197 become 10 + (2^24 − 4197).
    bytesLeft_ += byteLimit() - byteBudget_;
    valueBudget_ = valueLimit();
    byteBudget_ = byteLimit();
}

// The values and string and data bytes that object `ref` expands to, as the
// walk spends them (a dictionary key is a value; every entry counts, a
// repeated key's too). Sizes are kept per object, so a shared object is
// measured once. What the walk would refuse (a damaged object, a cycle,
// nesting too deep) counts as one value here: the walk reports it.
BinaryDocument::Expansion BinaryDocument::measure(std::uint64_t ref, int depth, std::vector<Expansion> &sizes,
                                                  std::vector<unsigned char> &state) const {
    enum : unsigned char { kUnseen, kOnPath, kMeasured };
    // A memoised object is walked once, yet its size is added at every reference to it. An array
    // of 1000 references to one 1000-byte data object therefore measures 1001 values and 1,000,000
    // bytes.
    if (state[ref] == kMeasured) return sizes[ref];
    const Expansion leaf{1, 0};
    // An object already on the current path is a cycle, and nesting past kMaxDepth is refused by
    // the walk. Both count as one value here, so measuring always ends.
    if (state[ref] == kOnPath || depth > kMaxDepth) return leaf;
    const std::uint64_t offset = offsetOf(ref);
    const unsigned marker = p_[offset];
    const unsigned kind = marker >> 4;
    Expansion size = leaf;
    try {
        std::uint64_t start = 0;
        switch (kind) {
        case kAsciiString:
        case kData: size.bytes = readCount(offset, start); break;
        case kUtf16String: {
            const std::uint64_t units = readCount(offset, start);
            // A UTF-16 string costs two bytes per unit, the same amount stringAt spends for it.
            size.bytes = saturatingAdd(units, units);
            break;
        }
        case kArray:
        case kSet:
        case kDict: {
            const std::uint64_t count = readCount(offset, start);
            const unsigned perEntry = kind == kDict ? 2 : 1;
            needRefs(offset, start, count, perEntry);
            // The container is marked only after its count and reference slots are proved to fit,
            // so a child that leads back to it hits the on-path case.
            state[ref] = kOnPath;
            for (std::uint64_t i = 0; i < count * perEntry; ++i) {
                const std::uint64_t child = readUnsigned(start + i * refSize_, refSize_);
                if (child >= objectCount_) continue;
                const Expansion part = measure(child, depth + 1, sizes, state);
                size.values = saturatingAdd(size.values, part.values);
                size.bytes = saturatingAdd(size.bytes, part.bytes);
            }
            break;
        }
        default: break;
        }
    } catch (const BinaryReadFailure &) {
        // Damaged: the walk says so when it gets here.
    }
    // A damaged object keeps whatever was counted before the failure and is not measured again.
    state[ref] = kMeasured;
    sizes[ref] = size;
    return size;
}

std::uint64_t BinaryDocument::readRef(std::uint64_t pos) const {
    const std::uint64_t ref = readUnsigned(pos, refSize_);
    if (ref >= objectCount_)
        fail("reference to object " + std::to_string(ref) + ", but the file holds only " +
                 std::to_string(objectCount_) + " objects",
             pos);
    return ref;
}

std::string_view BinaryDocument::stringAt(std::uint64_t offset, const char *role, std::string &scratch) {
    const unsigned marker = p_[offset];
    const unsigned kind = marker >> 4;
    if (kind != kAsciiString && kind != kUtf16String)
        fail(std::string(role) + " at byte " + std::to_string(offset) + " is not a string (marker " + hexByte(marker) +
                 ")",
             offset);
    std::uint64_t start = 0;
    const std::uint64_t count = readCount(offset, start);
    if (kind == kAsciiString) {
        need(offset, start, count, "the string");
        spendBytes(offset, count);
        std::string_view text(reinterpret_cast<const char *>(p_ + start), count);
        if (!utf8::isAscii(text)) {
            // Scans for the first byte of 0x80 or above so that the error offset points at it.
            std::uint64_t bad = 0;
            while (static_cast<unsigned char>(text[bad]) < 0x80) ++bad;
            fail("byte " + hexByte(static_cast<unsigned char>(text[bad])) + " in an ASCII string", start + bad);
        }
        return text;
    }
    // Checked before doubling, so count * 2 cannot wrap and slip past need().
    if (count > std::numeric_limits<std::uint64_t>::max() / 2)
        fail("the UTF-16 string at byte " + std::to_string(offset) + " claims an impossible length", offset);
    need(offset, start, count * 2, "the UTF-16 string");
    spendBytes(offset, count * 2);
    // The converted UTF-8 lives in scratch, so the returned view is valid only until the caller
    // reuses that buffer.
    scratch.clear();
    std::size_t badUnit = 0;
    // badUnit indexes 16-bit units, hence the doubling when it becomes a byte offset.
    if (!utf8::fromUtf16BigEndian(std::string_view(reinterpret_cast<const char *>(p_ + start), count * 2), scratch,
                                  &badUnit))
        fail("unpaired UTF-16 surrogate in a string", start + 2 * badUnit);
    return scratch;
}

Integer BinaryDocument::integer(const Object &object) const {
    const std::uint64_t offset = object.offset;
    const unsigned n = p_[offset] & 0xF;
    // Widths are 1 << n for n from 0 to 4, that is 1, 2, 4, 8 or 16 bytes.
    if (n > 4)
        fail("integer marker " + hexByte(p_[offset]) + " asks for " + std::to_string(1ull << n) +
                 " bytes; at most 16 are allowed",
             offset);
    const unsigned width = 1u << n;
    need(offset, offset + 1, width, "the integer");
    // Narrow integers are unsigned, while 8 bytes are two's-complement signed, so eight 0xFF bytes
    // read as -1.
    if (width < 8) return Integer::fromUnsigned(readUnsigned(offset + 1, width));
    if (width == 8) return Integer::fromSigned(static_cast<std::int64_t>(readUnsigned(offset + 1, 8)));
    const std::uint64_t high = readUnsigned(offset + 1, 8);
    const std::uint64_t low = readUnsigned(offset + 9, 8);
    // A 16-byte value passes only when zero-extended or sign-extended from 64 bits; for example,
    // high 0 and low 2^63 gives 9223372036854775808.
    if (high == 0) return Integer::fromUnsigned(low);
    if (high == std::numeric_limits<std::uint64_t>::max() && (low >> 63) != 0)
        return Integer::fromSigned(static_cast<std::int64_t>(low));
    fail("16-byte integer outside the range -2^63 to 2^64-1", offset);
}

double BinaryDocument::readDouble(std::uint64_t offset, std::uint64_t pos) const {
    need(offset, pos, 8, "the real");
    return std::bit_cast<double>(readUnsigned(pos, 8));
}

double BinaryDocument::real(const Object &object) const {
    const std::uint64_t offset = object.offset;
    // visit admits only kDouble and kFloat as Real, so any other marker here is a 4-byte float,
    // widened to double.
    if (p_[offset] == kDouble) return readDouble(offset, offset + 1);
    need(offset, offset + 1, 4, "the real");
    return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(readUnsigned(offset + 1, 4))));
}

Date BinaryDocument::date(const Object &object) const { return Date{readDouble(object.offset, object.offset + 1)}; }

Uid BinaryDocument::uid(const Object &object) const {
    const std::uint64_t offset = object.offset;
    const unsigned marker = p_[offset];
    // The low nibble is the width minus one, so 0 to 15 means 1 to 16 bytes; only up to 8 are
    // accepted.
    const unsigned width = (marker & 0xF) + 1;
    if (width > 8) fail("UID marker " + hexByte(marker) + " asks for more than 8 bytes", offset);
    need(offset, offset + 1, width, "the UID");
    const std::uint64_t uid = readUnsigned(offset + 1, width);
    if (uid > std::numeric_limits<std::uint32_t>::max())
        fail("UID " + std::to_string(uid) + " is above 2^32-1", offset);
    return Uid{static_cast<std::uint32_t>(uid)};
}

std::string_view BinaryDocument::data(const Object &object) {
    std::uint64_t start = 0;
    const std::uint64_t count = readCount(object.offset, start);
    need(object.offset, start, count, "the data");
    spendBytes(object.offset, count);
    return std::string_view(reinterpret_cast<const char *>(p_ + start), count);
}

BinaryDocument::Object BinaryDocument::visit(std::uint64_t ref) {
    const std::uint64_t offset = offsetOf(ref);
    // Each visited object costs one value, matching the one value measure counts per object.
    spendValue(offset);
    const unsigned marker = p_[offset];
    const auto object = [&](Type type) { return Object{ref, offset, type}; };
    switch (marker >> 4) {
    case kSimple:
        if (marker == kFalse || marker == kTrue) return object(Type::Boolean);
        if (marker == kNull) fail("null (marker 0x00) has no property-list value", offset);
        if (marker == kFill) fail("fill byte (marker 0x0F) where an object should be", offset);
        break;
    case kInt: return object(Type::Integer);
    case kReal:
        if (marker == kDouble || marker == kFloat) return object(Type::Real);
        break;
    case kDate:
        if (marker == kDateMarker) return object(Type::Date);
        break;
    case kData: return object(Type::Data);
    case kAsciiString:
    case kUtf16String: return object(Type::String);
    case kUid: return object(Type::Uid);
    case kArray:
    case kSet: return object(Type::Array);
    case kDict: return object(Type::Dictionary);
    default: break;
    }
    fail("unknown object marker " + hexByte(marker), offset);
}

// visit admits only kFalse and kTrue as Boolean, so comparing with kTrue decides the value.
bool BinaryDocument::boolean(const Object &object) const { return p_[object.offset] == kTrue; }

// Proves that `count` references of refSize_ bytes (times `perEntry`) fit
// in the object area from `start`.
void BinaryDocument::needRefs(std::uint64_t offset, std::uint64_t start, std::uint64_t count, unsigned perEntry) const {
    // A start past the table leaves no room at all; for example, 10 bytes with 2-byte references
    // fit at most 2 dictionary entries.
    const std::uint64_t room = start <= tableOffset_ ? tableOffset_ - start : 0;
    if (count > room / refSize_ / perEntry)
        fail("a container of " + std::to_string(count) + " entries does not fit in the " + std::to_string(room) +
                 " bytes before the offset table",
             offset);
}

BinaryDocument::Container BinaryDocument::enter(const Object &object, int depth) {
    Container container{object.ref, 0, 0};
    container.count = readCount(object.offset, container.start);
    needRefs(object.offset, container.start, container.count, object.type == Type::Dictionary ? 2 : 1);
    if (depth >= kMaxDepth)
        fail("containers nested deeper than " + std::to_string(kMaxDepth) + " levels", object.offset);
    // Only a container still on the current path is refused, so an object shared by sibling
    // branches is allowed.
    if (onPath_[object.ref])
        fail("object " + std::to_string(object.ref) + " contains itself (a reference cycle)", object.offset);
    // Marking the container as on the path makes a nested reference back to it fail as a cycle.
    onPath_[object.ref] = 1;
    return container;
}

std::string_view BinaryDocument::key(const Container &dictionary, std::uint64_t i, std::string &scratch) {
    // Key i is the i-th reference from the dictionary's start, and each key costs one value, as
    // measure counted it.
    const std::uint64_t keyOffset = offsetOf(readRef(dictionary.start + i * refSize_));
    spendValue(keyOffset);
    return stringAt(keyOffset, "the dictionary key", scratch);
}

}  // namespace corvane::plist

// Byte-level helpers for writing bplist00 objects, shared by the writer of
// value trees and the CSV reader's writer of records, so that both give the
// same bytes for the same objects.
#pragma once

#include "BinaryFormat.h"
#include "Utf8.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvane::plist::bplist {

// The file's first eight bytes. Copied by count, not as [begin, end): under
// clang's AddressSanitizer each translation unit has its own copy of the
// literal behind kMagic, and begin() and end() can come from different ones.
inline char *putMagic(char *w) { return std::copy_n(kMagic.data(), kMagic.size(), w); }

// The fewest of 1, 2, 4 or 8 bytes that hold `largest`.
inline unsigned widthFor(std::uint64_t largest) {
    if (largest <= 0xFF) return 1;
    if (largest <= 0xFFFF) return 2;
    if (largest <= 0xFFFFFFFFull) return 4;
    return 8;
}

inline char *putBigEndian(char *w, std::uint64_t value, unsigned width) {
    for (unsigned i = 0; i < width; ++i) w[i] = static_cast<char>(value >> (8 * (width - 1 - i)));
    return w + width;
}

inline char *putByte(char *w, unsigned byte) {
    *w = static_cast<char>(byte);
    return w + 1;
}

// An integer object for a non-negative value, in the fewest bytes.
inline char *putUnsignedInteger(char *w, std::uint64_t value) {
    const unsigned width = widthFor(value);
    w = putByte(w, 0x10 | std::countr_zero(width));
    return putBigEndian(w, value, width);
}

// A marker with its count: in the low nibble below 15, else an integer after it.
inline char *putMarker(char *w, Kind kind, std::uint64_t count) {
    if (count < kCountFollows) return putByte(w, (kind << 4) | count);
    w = putByte(w, (kind << 4) | kCountFollows);
    return putUnsignedInteger(w, count);
}

// The size of the marker putMarker writes for `count`.
inline std::uint64_t markerSize(std::uint64_t count) { return count < kCountFollows ? 1 : 2 + widthFor(count); }

// The size of a string object: ASCII text as its bytes, anything else as
// UTF-16. Only for well-formed UTF-8.
inline std::uint64_t stringObjectSize(std::string_view validUtf8) {
    if (utf8::isAscii(validUtf8)) return markerSize(validUtf8.size()) + validUtf8.size();
    const std::uint64_t units = utf8::utf16Length(validUtf8);
    return markerSize(units) + 2 * units;
}

// Writes the string object stringObjectSize measures.
inline char *putString(char *w, std::string_view validUtf8) {
    if (utf8::isAscii(validUtf8)) {
        w = putMarker(w, kAsciiString, validUtf8.size());
        return std::copy(validUtf8.begin(), validUtf8.end(), w);
    }
    w = putMarker(w, kUtf16String, utf8::utf16Length(validUtf8));
    return utf8::writeUtf16BigEndian(validUtf8, w);
}

// What a writer adds up while it numbers the objects in writing order, and
// what that fixes: the references' and offsets' widths and where the offset
// table starts. References are counted apart, as their width is known only
// at the end.
struct ObjectLayout {
    std::uint64_t objectCount = 0;
    std::uint64_t objectBytes = 0;  // every object's size without its references
    std::uint64_t refCount = 0;     // references in all containers
    std::uint64_t lastObjectSize = 0;
    std::uint64_t lastObjectSlots = 0;

    // Counts the next object: `size` bytes and `slots` references. Returns its number.
    std::uint64_t add(std::uint64_t size, std::uint64_t slots) {
        lastObjectSize = size;
        lastObjectSlots = slots;
        objectBytes += size;
        refCount += slots;
        return objectCount++;
    }
    unsigned refSize() const { return widthFor(objectCount - 1); }
    std::uint64_t tableOffset() const { return kHeaderSize + objectBytes + refCount * refSize(); }
    // Offsets take the width of the largest, the last object's: the objects
    // end at the table.
    unsigned offsetSize() const { return widthFor(tableOffset() - lastObjectSize - lastObjectSlots * refSize()); }
    std::uint64_t fileSize() const { return tableOffset() + objectCount * offsetSize() + kTrailerSize; }
};

// The 32-byte trailer; the top object is always object 0.
inline char *putTrailer(char *w, unsigned offsetSize, unsigned refSize, std::uint64_t objectCount,
                        std::uint64_t tableOffset) {
    w = std::fill_n(w, 6, '\0');  // five unused bytes and the sort version
    w = putByte(w, offsetSize);
    w = putByte(w, refSize);
    w = putBigEndian(w, objectCount, 8);
    w = putBigEndian(w, 0, 8);
    return putBigEndian(w, tableOffset, 8);
}

// Writes a container's `count` references, each `width` bytes wide.
inline char *putReferences(char *w, const std::uint32_t *refs, std::size_t count, unsigned width) {
    switch (width) {  // one loop per width, so the common ones unroll
    case 1:
        for (std::size_t i = 0; i < count; ++i) *w++ = static_cast<char>(refs[i]);
        return w;
    case 2:
        for (std::size_t i = 0; i < count; ++i) w = putBigEndian(w, refs[i], 2);
        return w;
    default:
        for (std::size_t i = 0; i < count; ++i) w = putBigEndian(w, refs[i], width);
        return w;
    }
}

}  // namespace corvane::plist::bplist

// The bplist00 layout shared by the binary reader and writer.
//
//   "bplist00" | objects | offset table | 32-byte trailer
//
// Trailer: 5 unused bytes, sort version, offset-int size, object-ref size,
// then object count, top object and offset-table offset as big-endian u64.
// Each object starts with a marker byte: high nibble the type, low nibble a
// size or count (0xF: the count follows as an integer object).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvane::plist::bplist {

inline constexpr std::string_view kMagic = "bplist00";
inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::size_t kTrailerSize = 32;

// High nibbles.
enum Kind : std::uint8_t {
    kSimple = 0x0,  // null, booleans, fill
    kInt = 0x1,
    kReal = 0x2,
    kDate = 0x3,
    kData = 0x4,
    kAsciiString = 0x5,
    kUtf16String = 0x6,
    kUid = 0x8,
    kArray = 0xA,
    kSet = 0xC,
    kDict = 0xD,
};

// Whole marker bytes.
inline constexpr std::uint8_t kNull = 0x00;
inline constexpr std::uint8_t kFalse = 0x08;
inline constexpr std::uint8_t kTrue = 0x09;
inline constexpr std::uint8_t kFill = 0x0F;
inline constexpr std::uint8_t kFloat = 0x22;
inline constexpr std::uint8_t kDouble = 0x23;
inline constexpr std::uint8_t kDateMarker = 0x33;

// A low nibble of 0xF means "the count follows as an integer object".
inline constexpr std::uint8_t kCountFollows = 0xF;

}  // namespace corvane::plist::bplist

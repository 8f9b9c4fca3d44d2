// Scanning text eight bytes at a time for bytes a writer must treat apart
// (escapes, markup, non-ASCII). `flagged(word)` gives a nonzero result when
// any byte of the 64-bit word is one of them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace corvane::plist::wordscan {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// The high bit of each zero byte of `w` (exact for the lowest; any bit says there is one).
constexpr std::uint64_t zeroBytes(std::uint64_t w) { return (w - kOnes) & ~w & kHighs; }
// The high bit of each byte of `w` equal to `c`.
constexpr std::uint64_t bytesEqualTo(std::uint64_t w, unsigned char c) { return zeroBytes(w ^ (kOnes * c)); }

inline std::uint64_t load8(const char *p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

// Whether any byte of `text` is flagged. Reads whole words and never a byte
// outside the text: the last word of a long text overlaps the one before, a
// text of 4 to 7 bytes is read as two overlapping halves, and a shorter one
// as its first, middle and last byte, the rest of the word being `plain`
// (a byte that is never flagged).
template <class Flagged>
bool anyFlagged(std::string_view text, Flagged flagged, unsigned char plain) {
    const char *p = text.data();
    const std::size_t n = text.size();
    if (n >= 8) {
        std::uint64_t found = 0;
        for (std::size_t i = 0; i + 8 <= n; i += 8) found |= flagged(load8(p + i));
        return (found | flagged(load8(p + n - 8))) != 0;
    }
    if (n >= 4) {
        std::uint32_t low, high;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + n - 4, 4);
        return flagged(low | std::uint64_t(high) << 32) != 0;
    }
    if (n == 0) return false;
    const auto at = [&](std::size_t i, int shift) {
        return std::uint64_t(static_cast<unsigned char>(p[i]) ^ plain) << shift;
    };
    return flagged((kOnes * plain) ^ at(0, 0) ^ at(n / 2, 8) ^ at(n - 1, 16)) != 0;
}

// Copies `text` to `dst` and returns the end. Short texts (most keys and
// values) are copied as whole words, overlapping as anyFlagged reads them,
// instead of through a call; nothing outside [dst, dst + size) is written.
inline char *copy(char *dst, std::string_view text) {
    const char *p = text.data();
    const std::size_t n = text.size();
    if (n > 32) {
        std::memcpy(dst, p, n);
    } else if (n >= 8) {
        for (std::size_t i = 0; i + 8 <= n; i += 8) std::memcpy(dst + i, p + i, 8);
        std::memcpy(dst + n - 8, p + n - 8, 8);
    } else if (n >= 4) {
        std::uint32_t low, high;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + n - 4, 4);
        std::memcpy(dst, &low, 4);
        std::memcpy(dst + n - 4, &high, 4);
    } else if (n > 0) {
        dst[0] = p[0];
        dst[n / 2] = p[n / 2];
        dst[n - 1] = p[n - 1];
    }
    return dst + n;
}

}  // namespace corvane::plist::wordscan

#include "Utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace corvane::plist::utf8 {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

inline std::uint64_t load64(const unsigned char *p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

inline const unsigned char *bytesOf(std::string_view s) {
    return reinterpret_cast<const unsigned char *>(s.data());
}

// Skips whole 8-byte words of ASCII starting at i; returns the new index.
inline std::size_t skipAsciiWords(const unsigned char *p, std::size_t i, std::size_t n) {
    while (i + 16 <= n && ((load64(p + i) | load64(p + i + 8)) & kHighBits) == 0) i += 16;
    while (i + 8 <= n && (load64(p + i) & kHighBits) == 0) i += 8;
    return i;
}

inline bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes one well-formed sequence at p[0..remaining); returns its length, or
// 0 when it is not well-formed (overlong, surrogate, above U+10FFFF,
// truncated or a stray continuation byte).
inline int decode(const unsigned char *p, std::size_t remaining, char32_t &cp) {
    const unsigned char c = p[0];
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    if (c < 0xC2) return 0;  // continuation byte or overlong two-byte lead
    if (c < 0xE0) {
        if (remaining < 2 || !isContinuation(p[1])) return 0;
        cp = (char32_t(c & 0x1F) << 6) | (p[1] & 0x3F);
        return 2;
    }
    if (c < 0xF0) {
        if (remaining < 3) return 0;
        const unsigned char c1 = p[1];
        // E0 needs A0..BF (no overlongs); ED needs 80..9F (no surrogates).
        const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = c == 0xED ? 0x9F : 0xBF;
        if (c1 < lo || c1 > hi || !isContinuation(p[2])) return 0;
        cp = (char32_t(c & 0x0F) << 12) | (char32_t(c1 & 0x3F) << 6) | (p[2] & 0x3F);
        return 3;
    }
    if (c < 0xF5) {
        if (remaining < 4) return 0;
        const unsigned char c1 = p[1];
        // F0 needs 90..BF (no overlongs); F4 needs 80..8F (nothing above U+10FFFF).
        const unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
        if (c1 < lo || c1 > hi || !isContinuation(p[2]) || !isContinuation(p[3])) return 0;
        cp = (char32_t(c & 0x07) << 18) | (char32_t(c1 & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) |
             (p[3] & 0x3F);
        return 4;
    }
    return 0;
}

// Writes cp (a scalar value, checked by the caller) as UTF-8; returns the end.
inline char *encode(char32_t cp, char *out) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

inline bool isHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool isLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Shared by both UTF-16 decoders: `unitAt(i)` yields code unit i of `count`.
// `asciiRun(i)` returns how many units from i are known ASCII (a fast skip).
template <typename UnitAt, typename AsciiRun>
bool utf16ToUtf8(std::size_t count, UnitAt unitAt, AsciiRun asciiRun, std::string &out,
                 std::size_t *errorIndex) {
    const std::size_t start = out.size();
    // Size the output exactly first: a large string then costs one
    // allocation of its own size rather than three times that. A surrogate
    // unit counts two bytes, so a valid pair makes its four.
    std::size_t length = 0;
    for (std::size_t i = 0; i < count;) {
        const std::size_t run = asciiRun(i);
        length += run;
        i += run;
        if (i >= count) break;
        const char32_t u = unitAt(i++);
        length += u < 0x800 ? 2 : (isHighSurrogate(u) || isLowSurrogate(u) ? 2 : 3);
    }
    out.resize(start + length);
    char *w = out.data() + start;
    std::size_t i = 0;
    while (i < count) {
        std::size_t run = asciiRun(i);
        for (std::size_t end = i + run; i < end; ++i) *w++ = static_cast<char>(unitAt(i));
        if (i >= count) break;
        const char32_t u = unitAt(i);
        if (u < 0x80) {
            *w++ = static_cast<char>(u);
            ++i;
        } else if (isHighSurrogate(u)) {
            if (i + 1 >= count || !isLowSurrogate(unitAt(i + 1))) {
                if (errorIndex) *errorIndex = i;
                out.resize(start);
                return false;
            }
            const char32_t cp = 0x10000 + ((u - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00);
            w = encode(cp, w);
            i += 2;
        } else if (isLowSurrogate(u)) {
            if (errorIndex) *errorIndex = i;
            out.resize(start);
            return false;
        } else {
            w = encode(u, w);
            ++i;
        }
    }
    out.resize(static_cast<std::size_t>(w - out.data()));
    return true;
}

}  // namespace

bool isAscii(std::string_view bytes) {
    const unsigned char *p = bytesOf(bytes);
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    std::uint64_t seen = 0;
    for (; i + 32 <= n; i += 32)
        seen |= load64(p + i) | load64(p + i + 8) | load64(p + i + 16) | load64(p + i + 24);
    for (; i + 8 <= n; i += 8) seen |= load64(p + i);
    for (; i < n; ++i) seen |= p[i];
    return (seen & kHighBits) == 0;
}

std::size_t findInvalid(std::string_view bytes) {
    const unsigned char *p = bytesOf(bytes);
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            i = skipAsciiWords(p, i, n);
            while (i < n && p[i] < 0x80) ++i;
            continue;
        }
        char32_t cp;
        const int len = decode(p + i, n - i, cp);
        if (len == 0) return i;
        i += static_cast<std::size_t>(len);
    }
    return npos;
}

std::size_t wellFormedNonAsciiRun(std::string_view bytes) {
    const unsigned char *p = bytesOf(bytes);
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n && p[i] >= 0x80) {
        char32_t cp;
        const int len = decode(p + i, n - i, cp);
        if (len == 0) break;
        i += static_cast<std::size_t>(len);
    }
    return i;
}

std::size_t utf16Length(std::string_view validUtf8) {
    // Every byte that is not a continuation starts one code unit; four-byte
    // leads start two.
    std::size_t units = 0;
    for (unsigned char c : validUtf8) units += !isContinuation(c) + (c >= 0xF0);
    return units;
}

bool toUtf16(std::string_view utf8, std::u16string &out, std::size_t *errorOffset) {
    const unsigned char *p = bytesOf(utf8);
    const std::size_t n = utf8.size();
    out.reserve(out.size() + n);
    std::size_t i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            out.push_back(p[i++]);
            continue;
        }
        char32_t cp;
        const int len = decode(p + i, n - i, cp);
        if (len == 0) {
            if (errorOffset) *errorOffset = i;
            return false;
        }
        if (cp >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += static_cast<std::size_t>(len);
    }
    return true;
}

void appendUtf16BigEndian(std::string_view validUtf8, std::string &out) {
    const std::size_t start = out.size();
    out.resize(start + 2 * utf16Length(validUtf8));
    writeUtf16BigEndian(validUtf8, out.data() + start);
}

char *writeUtf16BigEndian(std::string_view validUtf8, char *w) {
    const unsigned char *p = bytesOf(validUtf8);
    const std::size_t n = validUtf8.size();
    auto put = [&w](char32_t unit) {
        *w++ = static_cast<char>(unit >> 8);
        *w++ = static_cast<char>(unit & 0xFF);
    };
    std::size_t i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            put(p[i++]);
            continue;
        }
        char32_t cp = 0;
        const int len = decode(p + i, n - i, cp);
        if (len == 0) {  // not reachable with valid input; stay in bounds anyway
            put(0xFFFD);
            // Skip the rest of the bad sequence: utf16Length counted it as one unit.
            for (++i; i < n && isContinuation(p[i]); ++i) {}
            continue;
        }
        if (cp >= 0x10000) {
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            put(cp);
        }
        i += static_cast<std::size_t>(len);
    }
    return w;
}

bool fromUtf16(std::u16string_view units, std::string &out, std::size_t *errorIndex) {
    const char16_t *u = units.data();
    const std::size_t n = units.size();
    auto asciiRun = [u, n](std::size_t i) {
        std::size_t j = i;
        while (j < n && u[j] < 0x80) ++j;
        return j - i;
    };
    return utf16ToUtf8(n, [u](std::size_t i) { return char32_t(u[i]); }, asciiRun, out, errorIndex);
}

bool fromUtf16BigEndian(std::string_view bytes, std::string &out, std::size_t *errorIndex) {
    if (bytes.size() % 2 != 0) {
        if (errorIndex) *errorIndex = bytes.size() / 2;
        return false;
    }
    const unsigned char *p = bytesOf(bytes);
    const std::size_t n = bytes.size() / 2;
    // A big-endian ASCII unit is a zero byte, then a byte below 0x80: four
    // units are checked with one 8-byte load.
    constexpr std::uint64_t kNotAsciiUnits =
        std::endian::native == std::endian::little ? 0x80FF80FF80FF80FFull : 0xFF80FF80FF80FF80ull;
    auto asciiRun = [p, n](std::size_t i) {
        std::size_t j = i;
        while (j + 4 <= n && (load64(p + 2 * j) & kNotAsciiUnits) == 0) j += 4;
        while (j < n && p[2 * j] == 0 && p[2 * j + 1] < 0x80) ++j;
        return j - i;
    };
    auto unitAt = [p](std::size_t i) { return char32_t((p[2 * i] << 8) | p[2 * i + 1]); };
    return utf16ToUtf8(n, unitAt, asciiRun, out, errorIndex);
}

bool appendCodePoint(char32_t codePoint, std::string &out) {
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return false;
    char buffer[4];
    char *end = encode(codePoint, buffer);
    out.append(buffer, static_cast<std::size_t>(end - buffer));
    return true;
}

int compareAsUtf16(std::string_view a, std::string_view b) {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    std::size_t i = 0;
    while (i < common && a[i] == b[i]) ++i;
    if (i == common) return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    // Back up to the start of the character that differs: both strings share
    // the bytes before i, so they share that start too.
    while (i > 0 && isContinuation(static_cast<unsigned char>(a[i]))) --i;
    char32_t ca = 0, cb = 0;
    decode(bytesOf(a) + i, a.size() - i, ca);
    decode(bytesOf(b) + i, b.size() - i, cb);
    // In UTF-16 order characters above U+FFFF (surrogate pairs, D800..DFFF)
    // sort between U+D7FF and U+E000; lift U+E000..U+FFFF above them all.
    auto key = [](char32_t c) { return (c >= 0xE000 && c <= 0xFFFF) ? c + 0x200000 : c; };
    const char32_t ka = key(ca), kb = key(cb);
    return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

}  // namespace corvane::plist::utf8

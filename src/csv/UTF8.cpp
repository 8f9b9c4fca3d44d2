#include "UTF8.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace corvane::csv {
namespace {

struct Step {
    std::size_t length;  // bytes taken: the character, or the maximal invalid subpart
    bool valid;
};

// One step over well-formed UTF-8 as Unicode defines it (Table 3-7). An invalid
// sequence is consumed as its maximal subpart, so that lossy conversion puts
// one U+FFFD per subpart, as the Unicode recommendation says.
Step step(const unsigned char *p, std::size_t remaining) {
    const unsigned char lead = p[0];
    if (lead < 0x80) return {1, true};
    std::size_t need;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {1, false};
    }
    std::size_t i = 1;
    for (; i <= need; ++i) {
        if (i >= remaining) return {i, false};
        const unsigned char c = p[i];
        const unsigned char lo = i == 1 ? low : 0x80;
        const unsigned char hi = i == 1 ? high : 0xBF;
        if (c < lo || c > hi) return {i, false};
    }
    return {i, true};
}

// Length of the leading run of ASCII bytes, eight at a time: the first
// byte with its high bit set is found in its word, not by a loop over bytes
// (whose exit, at the end of each short run between accented letters, the
// processor cannot predict). The last bytes of a text of eight or more are
// read as the text's last word.
std::size_t asciiPrefix(const unsigned char *p, std::size_t n) {
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    const auto load = [p](std::size_t at) {
        std::uint64_t word;
        std::memcpy(&word, p + at, 8);
        return word;
    };
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= n; i += 8)
            if (const std::uint64_t high = load(i) & kHighs) return i + std::size_t(std::countr_zero(high) / 8);
        if (n >= 8 && i < n) {
            // Bytes n-8 .. i-1 were seen already: shift them out.
            const std::uint64_t high = (load(n - 8) & kHighs) >> (8 * (8 - (n - i)));
            return high ? i + std::size_t(std::countr_zero(high) / 8) : n;
        }
    } else {
        for (; i + 8 <= n; i += 8)
            if (load(i) & kHighs) break;
    }
    while (i < n && p[i] < 0x80) ++i;
    return i;
}

}  // namespace

bool isValidUTF8(std::string_view bytes) {
    // The common sequences are checked inline; step() decides the rest.
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            i += asciiPrefix(p + i, n - i);
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            if (i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
                i += 2;
                continue;
            }
            return false;
        }
        if (c >= 0xE1 && c <= 0xEC && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
            i += 3;
            continue;
        }
        const Step s = step(p + i, n - i);
        if (!s.valid) return false;
        i += s.length;
    }
    return true;
}

std::string convertUTF8Lossily(std::string_view bytes, bool &lossy) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t n = bytes.size();
    std::string out;
    out.reserve(n + 8);
    std::size_t i = 0;
    while (i < n) {
        const std::size_t ascii = asciiPrefix(p + i, n - i);
        out.append(bytes.data() + i, ascii);
        i += ascii;
        if (i >= n) break;
        const Step s = step(p + i, n - i);
        if (s.valid) {
            out.append(bytes.data() + i, s.length);
        } else {
            out.append(kReplacement, 3);
            lossy = true;
        }
        i += s.length;
    }
    return out;
}

std::optional<UTF8Detection> detectUTF8(std::string_view bytes) {
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t wellFormedMultiByte = 0, invalid = 0;
    for (std::size_t i = 0; i < n;) {
        i += asciiPrefix(p + i, n - i);
        if (i >= n) break;
        const Step s = step(p + i, n - i);
        if (s.valid)
            ++wellFormedMultiByte;
        else
            ++invalid;
        i += s.length;
    }
    if (invalid > 0 && (wellFormedMultiByte == 0 || invalid > wellFormedMultiByte)) return std::nullopt;
    UTF8Detection detection;
    detection.text = convertUTF8Lossily(bytes, detection.lossy);
    return detection;
}

}  // namespace corvane::csv

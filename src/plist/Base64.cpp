#include "Base64.h"

#include <array>
#include <cstdint>

namespace corvane::plist::base64 {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Decoding table: 0..63 for the alphabet, kSpace for skippable white space,
// kPad for '=', kBad for everything else.
constexpr std::uint8_t kBad = 0xFF, kSpace = 0xFE, kPad = 0xFD;

constexpr std::array<std::uint8_t, 256> makeDecodeTable() {
    std::array<std::uint8_t, 256> table{};
    for (auto &entry : table) entry = kBad;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    table[' '] = table['\t'] = table['\r'] = table['\n'] = kSpace;
    table['='] = kPad;
    return table;
}
constexpr auto kDecode = makeDecodeTable();

// Encodes whole groups of three bytes into dst; returns the end.
char *encodeGroups(char *dst, const unsigned char *src, std::size_t groups) {
    for (std::size_t g = 0; g < groups; ++g, src += 3) {
        const std::uint32_t v = (std::uint32_t(src[0]) << 16) | (std::uint32_t(src[1]) << 8) | src[2];
        *dst++ = kAlphabet[(v >> 18) & 63];
        *dst++ = kAlphabet[(v >> 12) & 63];
        *dst++ = kAlphabet[(v >> 6) & 63];
        *dst++ = kAlphabet[v & 63];
    }
    return dst;
}

// Encodes the final one or two bytes with padding.
char *encodeTail(char *dst, const unsigned char *src, std::size_t n) {
    if (n == 0) return dst;
    const std::uint32_t v = (std::uint32_t(src[0]) << 16) | (n == 2 ? std::uint32_t(src[1]) << 8 : 0);
    *dst++ = kAlphabet[(v >> 18) & 63];
    *dst++ = kAlphabet[(v >> 12) & 63];
    *dst++ = n == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    *dst++ = '=';
    return dst;
}

}  // namespace

void append(std::string &out, std::string_view bytes, std::size_t lineLength, std::string_view linePrefix) {
    const std::size_t chars = encodedLength(bytes.size());
    if (chars == 0) return;
    const auto *src = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t start = out.size();

    if (lineLength == 0) {
        out.resize(start + chars);
        char *dst = out.data() + start;
        dst = encodeGroups(dst, src, bytes.size() / 3);
        encodeTail(dst, src + bytes.size() / 3 * 3, bytes.size() % 3);
        return;
    }

    // Encode into the space the lines need, then spread the characters out
    // from the back so that each line gets its prefix and newline.
    const std::size_t lines = (chars + lineLength - 1) / lineLength;
    out.resize(start + chars + lines * (linePrefix.size() + 1));
    char *base = out.data() + start;
    char *encodedEnd = encodeGroups(base, src, bytes.size() / 3);
    encodeTail(encodedEnd, src + bytes.size() / 3 * 3, bytes.size() % 3);

    char *write = base + out.size() - start;
    std::size_t remaining = chars;
    for (std::size_t line = lines; line-- > 0;) {
        const std::size_t lineStart = line * lineLength;
        const std::size_t n = remaining - lineStart;
        *--write = '\n';
        write -= n;
        std::char_traits<char>::move(write, base + lineStart, n);
        write -= linePrefix.size();
        std::char_traits<char>::copy(write, linePrefix.data(), linePrefix.size());
        remaining = lineStart;
    }
}

std::optional<std::string> decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t group = 0;
    int inGroup = 0;   // characters of the current group seen so far
    int padding = 0;   // '=' seen; after the first, only more '=' and white space may follow
    for (unsigned char c : text) {
        const std::uint8_t v = kDecode[c];
        if (v < 64) {
            if (padding) return std::nullopt;
            group = (group << 6) | v;
            if (++inGroup == 4) {
                out.push_back(static_cast<char>(group >> 16));
                out.push_back(static_cast<char>(group >> 8));
                out.push_back(static_cast<char>(group));
                group = 0;
                inGroup = 0;
            }
        } else if (v == kSpace) {
            continue;
        } else if (v == kPad) {
            // "xx==" or "xxx=": padding completes a group of at least two characters.
            if (inGroup + padding < 2 || inGroup + padding >= 4) return std::nullopt;
            ++padding;
        } else {
            return std::nullopt;
        }
    }
    if (padding) {
        if (inGroup + padding != 4) return std::nullopt;
        group <<= 6 * padding;
        out.push_back(static_cast<char>(group >> 16));
        if (inGroup == 3) out.push_back(static_cast<char>(group >> 8));
    } else if (inGroup != 0) {
        return std::nullopt;
    }
    return out;
}

}  // namespace corvane::plist::base64

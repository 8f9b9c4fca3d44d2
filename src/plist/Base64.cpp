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

char *encodeInto(char *dst, std::string_view bytes, std::size_t lineLength, std::string_view linePrefix) {
    const auto *src = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t whole = bytes.size() / 3;
    if (lineLength == 0) {
        dst = encodeGroups(dst, src, whole);
        return encodeTail(dst, src + whole * 3, bytes.size() % 3);
    }
    // Whole lines of whole groups go straight to their place; a line length
    // that is not a multiple of four, or the last line, goes through a
    // small buffer that is then cut into lines.
    const std::size_t chars = encodedLength(bytes.size());
    std::size_t done = 0;  // characters written so far
    if (lineLength % 4 == 0) {
        const std::size_t groupsPerLine = lineLength / 4;
        for (; (done + lineLength) <= whole * 4; done += lineLength) {
            std::char_traits<char>::copy(dst, linePrefix.data(), linePrefix.size());
            dst = encodeGroups(dst + linePrefix.size(), src + done / 4 * 3, groupsPerLine);
            *dst++ = '\n';
        }
    }
    // The rest, a group at a time.
    char group[4];
    std::size_t column = 0;
    for (std::size_t at = done; at < chars; at += 4) {
        const std::size_t offset = at / 4 * 3;
        if (offset + 3 <= bytes.size()) encodeGroups(group, src + offset, 1);
        else encodeTail(group, src + offset, bytes.size() - offset);
        for (char c : group) {
            if (column == 0) {
                std::char_traits<char>::copy(dst, linePrefix.data(), linePrefix.size());
                dst += linePrefix.size();
            }
            *dst++ = c;
            if (++column == lineLength) {
                *dst++ = '\n';
                column = 0;
            }
        }
    }
    if (column != 0) *dst++ = '\n';
    return dst;
}

void append(std::string &out, std::string_view bytes, std::size_t lineLength, std::string_view linePrefix) {
    const std::size_t start = out.size();
    out.resize(start + encodedLength(bytes.size(), lineLength, linePrefix.size()));
    encodeInto(out.data() + start, bytes, lineLength, linePrefix);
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

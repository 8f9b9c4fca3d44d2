// Base64 (RFC 4648, standard alphabet with '=' padding) for <data> in XML
// and for the readable JSON fallback.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::plist::base64 {

// Appends the encoding of bytes to out. With lineLength 0 the result is one
// run of characters. Otherwise it is cut into lines of lineLength characters
// (the last may be shorter), each written as linePrefix, the characters and
// '\n' -- the shape of <data> in an XML property list. No bytes, no lines.
void append(std::string &out, std::string_view bytes, std::size_t lineLength = 0,
            std::string_view linePrefix = {});

inline std::string encode(std::string_view bytes, std::size_t lineLength = 0, std::string_view linePrefix = {}) {
    std::string out;
    append(out, bytes, lineLength, linePrefix);
    return out;
}

// Length of the encoding of n bytes without line breaks.
constexpr std::size_t encodedLength(std::size_t n) { return (n + 2) / 3 * 4; }

// Length of what append() adds for n bytes with these lines.
constexpr std::size_t encodedLength(std::size_t n, std::size_t lineLength, std::size_t prefixLength) {
    const std::size_t chars = encodedLength(n);
    if (lineLength == 0 || chars == 0) return chars;
    return chars + (chars + lineLength - 1) / lineLength * (prefixLength + 1);
}

// The same as append(), into dst, which must have room for
// encodedLength(bytes.size(), lineLength, linePrefix.size()) characters.
// Returns the end of what it wrote.
char *encodeInto(char *dst, std::string_view bytes, std::size_t lineLength = 0, std::string_view linePrefix = {});

// Decodes strictly: white space (space, tab, CR, LF) anywhere is skipped;
// anything else must be a base64 character in groups of four, with '='
// padding only at the very end. Any other character, a missing or misplaced
// '=' or a group cut short gives nullopt. Unused bits in the last group are
// ignored, as every widespread decoder does.
std::optional<std::string> decode(std::string_view text);

}  // namespace corvane::plist::base64

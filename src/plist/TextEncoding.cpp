/*
 * Converts between the byte encodings the text readers accept and UTF-8. toUtf8Text picks the
 * encoding from a leading byte-order mark, taking plain UTF-8 when there is none, and strips the
 * mark. It then either views the input or, for UTF-16, converts it through fromUtf16 into owned
 * text. encodeText goes the other way and writes the mark for every encoding but plain UTF-8.
 */
#include "TextEncoding.h"

#include "Codec.h"
#include "Utf8.h"

namespace corvane::plist {

Result<Utf8Text> fromUtf16(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    bool ok = true;
    // For little-endian input the converter sees only bytes.size() / 2 units, so an odd last byte
    // is dropped there and caught by the `% 2` check below instead.
    std::size_t badUnit = bytes.size() / 2;  // an odd last byte: the error is at the end
    if (bigEndian) {
        ok = utf8::fromUtf16BigEndian(bytes, out, &badUnit);
    } else {
        // Each unit is low byte first: the bytes 41 00 give u'A'.
        std::u16string units(bytes.size() / 2, u'\0');
        for (std::size_t i = 0; i < units.size(); ++i)
            units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                             static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
        ok = utf8::fromUtf16(units, out, &badUnit) && bytes.size() % 2 == 0;
    }
    if (!ok) {
        // The line is counted in the UTF-16 units before the bad one.
        std::size_t line = 1;
        // A newline unit is 00 0A in big-endian and 0A 00 in little-endian.
        const char newline[2] = {bigEndian ? '\0' : '\n', bigEndian ? '\n' : '\0'};
        // The bound keeps an odd trailing byte from being read as half a unit.
        for (std::size_t i = 0; i < badUnit && 2 * i + 1 < bytes.size(); ++i)
            if (bytes[2 * i] == newline[0] && bytes[2 * i + 1] == newline[1]) ++line;
        return Error::atLine("invalid UTF-16 text (an unpaired surrogate or an odd number of bytes)", line);
    }
    return Utf8Text::own(std::move(out));
}

TextEncoding textEncodingOf(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return TextEncoding::Utf8WithByteOrderMark;
    if (bytes.starts_with("\xFE\xFF")) return TextEncoding::Utf16BigEndian;
    if (bytes.starts_with("\xFF\xFE")) return TextEncoding::Utf16LittleEndian;
    return TextEncoding::Utf8;
}

Result<Utf8Text> toUtf8Text(std::string_view bytes) {
    switch (textEncodingOf(bytes)) {
    case TextEncoding::Utf8: break;
    // A view into `bytes` past the three-byte mark, so the input must outlive the result.
    case TextEncoding::Utf8WithByteOrderMark: return Utf8Text::view(bytes.substr(3));
    case TextEncoding::Utf16BigEndian: return fromUtf16(bytes.substr(2), true);
    case TextEncoding::Utf16LittleEndian: return fromUtf16(bytes.substr(2), false);
    }
    return Utf8Text::view(bytes);
}

std::string encodeText(std::string_view utf8, TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8: break;
    case TextEncoding::Utf8WithByteOrderMark: return "\xEF\xBB\xBF" + std::string(utf8);
    case TextEncoding::Utf16LittleEndian:
    case TextEncoding::Utf16BigEndian: {
        std::u16string units;
        // Each UTF-8 byte yields at most one UTF-16 unit, so this reserve is enough.
        units.reserve(utf8.size());
        utf8::toUtf16(utf8, units);
        const bool big = encoding == TextEncoding::Utf16BigEndian;
        std::string bytes;
        bytes.reserve(2 * units.size() + 2);
        const auto put = [&](char16_t unit) {
            const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
            bytes.push_back(big ? high : low);
            bytes.push_back(big ? low : high);
        };
        // U+FEFF put in the chosen order gives the mark: FE FF big-endian, FF FE little-endian.
        put(u'\uFEFF');
        for (const char16_t unit : units) put(unit);
        return bytes;
    }
    }
    return std::string(utf8);
}

}  // namespace corvane::plist

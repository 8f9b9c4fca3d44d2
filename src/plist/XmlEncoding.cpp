/*
 * Turns the raw bytes of an XML property list into UTF-8 text and records which encoding they were
 * found in. xmlTextAsUtf8 tries, in order, a byte-order mark, then a '<' beside a NUL for unmarked
 * UTF-16, then the encoding named in the XML declaration, and otherwise takes the bytes as UTF-8.
 * UTF-16 and ISO-8859-1 input is converted, while UTF-8 and US-ASCII text is viewed in place. The
 * reader later passes the recorded XmlEncoding and the declared name to checkDeclaredEncoding, and
 * describeXmlEncoding words it for messages.
 */
#include "XmlEncoding.h"

#include "Utf8.h"

#include <algorithm>
#include <array>
#include <string>

namespace corvane::plist {

namespace {

// The names Python's XML reader takes for the encodings read here, in lower
// case. Anything else is refused rather than guessed at.
enum class Family { Utf8, Utf16, Utf16LittleEndian, Utf16BigEndian, Latin1, Ascii, Unknown };

Family familyNamed(std::string_view name) {
    // Only ASCII letters are folded, so "UTF-8" matches "utf-8" but the rest must match exactly:
    // "UTF_8" gives Unknown.
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    struct Named {
        std::string_view name;
        Family family;
    };
    static constexpr std::array kNames{
        Named{"utf-8", Family::Utf8},          Named{"utf8", Family::Utf8},
        Named{"utf-16", Family::Utf16},        Named{"utf-16le", Family::Utf16LittleEndian},
        Named{"utf-16be", Family::Utf16BigEndian}, Named{"iso-8859-1", Family::Latin1},
        Named{"iso_8859-1", Family::Latin1},   Named{"iso8859-1", Family::Latin1},
        Named{"latin-1", Family::Latin1},      Named{"latin1", Family::Latin1},
        Named{"l1", Family::Latin1},           Named{"us-ascii", Family::Ascii},
        Named{"ascii", Family::Ascii},
    };
    for (const auto &named : kNames)
        if (named.name == lower) return named.family;
    return Family::Unknown;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The value of the encoding pseudo-attribute of an XML declaration in
// ASCII-compatible bytes, read loosely: the reader checks the declaration
// strictly later, on the converted text.
std::string_view declaredEncodingName(std::string_view bytes) {
    // The bytes must open with "<?xml" followed by white space at byte 5, so "<?xml-stylesheet"
    // yields no name and ends in the UTF-8 default.
    if (!bytes.starts_with("<?xml") || bytes.size() < 6 || !isSpace(bytes[5])) return {};
    const std::size_t end = bytes.find("?>");
    // Without "?>", find gives npos and substr keeps every byte, so the search runs to the end of
    // the input.
    const std::string_view declaration = bytes.substr(0, end);
    const std::size_t name = declaration.find("encoding");
    if (name == std::string_view::npos) return {};
    std::size_t pos = name + 8;
    while (pos < declaration.size() && isSpace(declaration[pos])) ++pos;
    if (pos >= declaration.size() || declaration[pos] != '=') return {};
    ++pos;
    while (pos < declaration.size() && isSpace(declaration[pos])) ++pos;
    if (pos >= declaration.size() || (declaration[pos] != '"' && declaration[pos] != '\'')) return {};
    // The value must close with the quote it opened with: encoding='latin1' yields latin1, but
    // encoding='latin1" yields nothing.
    const std::size_t close = declaration.find(declaration[pos], pos + 1);
    if (close == std::string_view::npos) return {};
    return declaration.substr(pos + 1, close - pos - 1);
}

std::size_t lineAt(std::string_view text, std::size_t offset) {
    return 1 + std::size_t(std::count(text.begin(), text.begin() + std::ptrdiff_t(offset), '\n'));
}

Result<XmlText> utf16Text(std::string_view bytes, XmlEncoding encoding) {
    // Only Utf16BigEndian selects big-endian decoding, and any conversion error is returned
    // unchanged.
    auto utf8 = fromUtf16(bytes, encoding == XmlEncoding::Utf16BigEndian);
    if (!utf8) return utf8.error();
    return XmlText{std::move(utf8).value(), encoding};
}

// Every ISO-8859-1 byte is the code point of the same number.
XmlText fromLatin1(std::string_view bytes) {
    std::string out;
    // Each byte from 0x80 up becomes two UTF-8 bytes, so the reserved size is the input length
    // plus their count.
    out.reserve(bytes.size() + std::size_t(std::count_if(bytes.begin(), bytes.end(), [](char c) {
                                    return static_cast<unsigned char>(c) >= 0x80;
                                })));
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            out.push_back(c);
        } else {
            // For example, 0xE9 gives 0xC0|3 = 0xC3 and then 0x80|0x29 = 0xA9. Newline bytes pass
            // through unchanged, so line numbers still match the file.
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return XmlText{Utf8Text::own(std::move(out)), XmlEncoding::Latin1};
}

}  // namespace

bool startsAsUnmarkedUtf16Xml(std::string_view bytes) {
    return bytes.size() >= 2 && ((bytes[0] == '<' && bytes[1] == '\0') || (bytes[0] == '\0' && bytes[1] == '<'));
}

Result<XmlText> xmlTextAsUtf8(std::string_view bytes) {
    // The mark checks come first, and each one strips its mark so the reader never sees it.
    if (bytes.starts_with("\xEF\xBB\xBF")) return XmlText{Utf8Text::view(bytes.substr(3)), XmlEncoding::Utf8WithMark};
    if (bytes.starts_with("\xFF\xFE")) return utf16Text(bytes.substr(2), XmlEncoding::Utf16LittleEndian);
    if (bytes.starts_with("\xFE\xFF")) return utf16Text(bytes.substr(2), XmlEncoding::Utf16BigEndian);
    if (startsAsUnmarkedUtf16Xml(bytes))
        return utf16Text(bytes, bytes[0] == '<' ? XmlEncoding::Utf16LittleEndian : XmlEncoding::Utf16BigEndian);
    switch (familyNamed(declaredEncodingName(bytes))) {
    case Family::Latin1:
        return fromLatin1(bytes);
    case Family::Ascii: {
        const auto high = std::find_if(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
        // US-ASCII is already valid UTF-8, so once no byte has its high bit set the text is viewed
        // in place.
        if (high == bytes.end()) return XmlText{Utf8Text::view(bytes), XmlEncoding::Ascii};
        const auto offset = std::size_t(high - bytes.begin());
        return Error::atLine("a byte above 0x7F at byte " + std::to_string(offset) +
                                 ", where the file declares the encoding US-ASCII",
                             lineAt(bytes, offset));
    }
    // Unknown names, UTF-8 names, and UTF-16 names on bytes that are not UTF-16 all land here as
    // UTF-8. The reader's declaration check then reports them as Unsupported or Contradicts.
    default:
        return XmlText{Utf8Text::view(bytes), XmlEncoding::Utf8};
    }
}

DeclaredEncoding checkDeclaredEncoding(XmlEncoding found, std::string_view declared) {
    const Family family = familyNamed(declared);
    switch (family) {
    case Family::Unknown: return DeclaredEncoding::Unsupported;
    case Family::Utf8: return found == XmlEncoding::Utf8 || found == XmlEncoding::Utf8WithMark ? DeclaredEncoding::Fits
                                                                                             : DeclaredEncoding::Contradicts;
    // A bare "utf-16" fits either byte order, while "utf-16le" and "utf-16be" each require their
    // own.
    case Family::Utf16:
        return found == XmlEncoding::Utf16LittleEndian || found == XmlEncoding::Utf16BigEndian
                   ? DeclaredEncoding::Fits
                   : DeclaredEncoding::Contradicts;
    case Family::Utf16LittleEndian:
        return found == XmlEncoding::Utf16LittleEndian ? DeclaredEncoding::Fits : DeclaredEncoding::Contradicts;
    case Family::Utf16BigEndian:
        return found == XmlEncoding::Utf16BigEndian ? DeclaredEncoding::Fits : DeclaredEncoding::Contradicts;
    case Family::Latin1:
        return found == XmlEncoding::Latin1 ? DeclaredEncoding::Fits : DeclaredEncoding::Contradicts;
    case Family::Ascii:
        return found == XmlEncoding::Ascii ? DeclaredEncoding::Fits : DeclaredEncoding::Contradicts;
    }
    return DeclaredEncoding::Unsupported;
}

std::string_view describeXmlEncoding(XmlEncoding encoding) {
    switch (encoding) {
    case XmlEncoding::Utf8: return "UTF-8";
    case XmlEncoding::Utf8WithMark: return "UTF-8 with a byte-order mark";
    case XmlEncoding::Utf16LittleEndian: return "UTF-16 (little-endian)";
    case XmlEncoding::Utf16BigEndian: return "UTF-16 (big-endian)";
    case XmlEncoding::Latin1: return "ISO-8859-1";
    case XmlEncoding::Ascii: return "US-ASCII";
    }
    return "UTF-8";
}

}  // namespace corvane::plist

// The decoders of the CSV reader: strict UTF-8 and the two single-byte
// encodings of its fallback.
#include "StringEncodings.h"
#include "UTF8.h"

namespace corvane::csv {
namespace {

// Windows-1252 for 0x80..0x9F. The five positions Windows-1252 leaves
// undefined (81, 8D, 8F, 90, 9D) keep their Latin-1 meaning (C1 controls), so
// every byte decodes and nothing is lost.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Mac OS Roman for 0x80..0xFF, as the platform maps it since Mac OS 8.5
// (0xDB is the euro sign, 0xF0 the Apple logo in the private use area).
constexpr char16_t kMacOSRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

}  // namespace

// Picks one to four bytes by the code point's range. Example: U+20AC is at least 0x800 and below
// 0x10000, so it takes three bytes: 0xE2, 0x82, 0xAC.
void appendCodePointAsUTF8(char32_t c, std::string &out) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void appendWindows1252AsUTF8(std::string_view bytes, std::string &out) {
    // Two bytes per input byte covers 0xA0..0xFF and the table entries below 0x800. Three-byte
    // entries such as U+20AC can still make the string grow past this.
    out.reserve(out.size() + bytes.size() * 2);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out.push_back(ch);
        else if (b < 0xA0)
            appendCodePointAsUTF8(kWindows1252High[b - 0x80], out);
        else
            appendCodePointAsUTF8(b, out);
    }
}

void appendMacOSRomanAsUTF8(std::string_view bytes, std::string &out) {
    out.reserve(out.size() + bytes.size() * 2);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out.push_back(ch);
        else
            appendCodePointAsUTF8(kMacOSRomanHigh[b - 0x80], out);
    }
}

// out is filled only by the single-byte cases. The UTF-8 and ASCII cases return a copy of the
// input unchanged.
std::optional<std::string> decodeString(std::string_view bytes, StringEncoding encoding) {
    std::string out;
    switch (encoding) {
    case kUTF8StringEncoding:
        if (!isValidUTF8(bytes)) return std::nullopt;
        return std::string(bytes);
    case kASCIIStringEncoding:
        // One byte of 0x80 or more rejects the whole string.
        for (const char ch : bytes)
            if (static_cast<unsigned char>(ch) >= 0x80) return std::nullopt;
        return std::string(bytes);
    case kISOLatin1StringEncoding:
    // Both numbers use the same decoder, so Latin-1 text is read with the Windows-1252 meanings
    // for 0x80..0x9F.
    case kWindowsCP1252StringEncoding:
        appendWindows1252AsUTF8(bytes, out);
        return out;
    case kMacOSRomanStringEncoding:
        appendMacOSRomanAsUTF8(bytes, out);
        return out;
    // An unknown encoding gives the same empty result as invalid bytes, so a caller cannot tell
    // the two apart.
    default:
        return std::nullopt;
    }
}

}  // namespace corvane::csv

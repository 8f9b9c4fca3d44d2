// String-encoding numbers as the CSV reader knows them, and the decoders that
// turn a cell's bytes into UTF-8 text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::csv {

// The platform's string-encoding numbering (the values are the macOS
// NSStringEncoding constants, so settings written there keep their meaning).
using StringEncoding = std::uint64_t;
inline constexpr StringEncoding kASCIIStringEncoding = 1;
inline constexpr StringEncoding kUTF8StringEncoding = 4;
// "ISO Latin 1". Read the way browsers read "latin1": as Windows-1252, so that
// Excel's curly quotes, dashes and the euro sign survive; the five bytes that
// Windows-1252 leaves undefined (81, 8D, 8F, 90, 9D) map as in Latin-1.
inline constexpr StringEncoding kISOLatin1StringEncoding = 5;
inline constexpr StringEncoding kWindowsCP1252StringEncoding = 12;
inline constexpr StringEncoding kMacOSRomanStringEncoding = 30;

// Decodes bytes in the given encoding into UTF-8, or nothing when the bytes are
// not valid in it or the encoding is not one of the above. UTF-8 is checked
// strictly (no overlongs, no surrogates, nothing above U+10FFFF); the
// single-byte encodings accept every byte.
std::optional<std::string> decodeString(std::string_view bytes, StringEncoding encoding);

// Appends the UTF-8 form of a single-byte encoded text (Latin-1/Windows-1252 or
// Mac OS Roman).
void appendWindows1252AsUTF8(std::string_view bytes, std::string &out);
void appendMacOSRomanAsUTF8(std::string_view bytes, std::string &out);

// Appends one code point as UTF-8.
void appendCodePointAsUTF8(char32_t codePoint, std::string &out);

}  // namespace corvane::csv

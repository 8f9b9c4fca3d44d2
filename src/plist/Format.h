// The four serialisations the codec knows, and the encodings of their text.
#pragma once

#include <optional>
#include <string_view>

namespace corvane::plist {

enum class Format {
    Xml,       // "xml1"
    Binary,    // "binary1" (bplist00)
    OpenStep,  // old-style text, "openstep"
    Json,      // "json"
};

// The command-line name of a format: "xml1", "binary1", "json" or "openstep".
std::string_view formatName(Format format);
// Parses "xml1", "binary1", "json" or "openstep"; anything else is empty.
std::optional<Format> writableFormatNamed(std::string_view name);

// How the text of an OpenStep or JSON file is encoded, as their readers tell
// it by the first bytes: a byte-order mark, or UTF-8 without one.
enum class TextEncoding {
    Utf8,
    Utf8WithByteOrderMark,
    Utf16LittleEndian,  // with its byte-order mark
    Utf16BigEndian,     // with its byte-order mark
};

}  // namespace corvane::plist

// The four serialisations the codec knows.
#pragma once

#include <optional>
#include <string_view>

namespace corvane::plist {

enum class Format {
    Xml,       // "xml1"
    Binary,    // "binary1" (bplist00)
    OpenStep,  // old-style text; read only
    Json,      // "json"
};

// The command-line name of a writable format ("xml1", "binary1", "json");
// "openstep" for OpenStep.
std::string_view formatName(Format format);
// Parses "xml1", "binary1" or "json"; anything else is empty.
std::optional<Format> writableFormatNamed(std::string_view name);

}  // namespace corvane::plist

/*
 * Maps each Format to its command-line name and back; only the four exact lowercase names parse.
 */
#include "Format.h"

namespace corvane::plist {

std::string_view formatName(Format format) {
    switch (format) {
    case Format::Xml: return "xml1";
    case Format::Binary: return "binary1";
    case Format::OpenStep: return "openstep";
    case Format::Json: return "json";
    }
    // Only a value outside the four enumerators reaches this.
    return "unknown";
}

std::optional<Format> writableFormatNamed(std::string_view name) {
    if (name == "xml1") return Format::Xml;
    if (name == "binary1") return Format::Binary;
    if (name == "json") return Format::Json;
    if (name == "openstep") return Format::OpenStep;
    return std::nullopt;
}

}  // namespace corvane::plist

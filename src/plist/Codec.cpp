#include "Codec.h"

namespace corvane::plist {

// Placeholder until detection lands.
Result<DetectedValue> read(std::string_view) { return Error{"detection is not available yet"}; }

Result<std::string> write(const Value &value, Format format, JsonOptions jsonOptions) {
    switch (format) {
    case Format::Xml: return writeXml(value);
    case Format::Binary: return writeBinary(value);
    case Format::Json: return writeJson(value, jsonOptions);
    case Format::OpenStep: break;
    }
    return Error{"the OpenStep format cannot be written"};
}

}  // namespace corvane::plist

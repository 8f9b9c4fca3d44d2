// read() on any bytes: detection never crashes, a detected format's own
// reader gives the same value, and the value survives every writable format
// that can hold it.
#include "RoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace corvane::plist;
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const auto result = read(bytes);
    if (!result.ok()) return 0;
    const DetectedValue &found = result.value();
    Result<Value> direct = Error{};
    switch (found.format) {
    case Format::Xml: direct = readXml(bytes); break;
    case Format::Binary: direct = readBinary(bytes); break;
    case Format::OpenStep: direct = readOpenStep(bytes); break;
    case Format::Json:
        direct = readJson(bytes);
        // JSON is the last resort: the property-list readers refused these bytes.
        if (readOpenStep(bytes).ok()) std::abort();
        break;
    }
    if (!direct.ok() || !(direct.value() == found.value)) std::abort();
    fuzzing::checkRoundTrips(found.value);
    return 0;
}

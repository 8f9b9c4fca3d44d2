// readJson on any bytes: no crash, every failure names a line, and what
// reads writes back to the same value in every format that can hold it.
#include "RoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace corvane::plist;
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const auto result = readJson(bytes);
    if (!result.ok()) {
        if (result.error().line == 0) std::abort();
        return 0;
    }
    fuzzing::checkRoundTrips(result.value());
    return 0;
}

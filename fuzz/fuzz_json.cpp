// readJson on any bytes: no crash, every failure names a line, simdjson and
// the sequential problem scan agree on what is valid, and what reads writes
// back to the same value in every format that can hold it.
#include "RoundTrip.h"
#include "plist/JsonProblemFinder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace corvane::plist;
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const auto result = readJson(bytes);
    // The scan names the problem of every failure; on plain UTF-8 it must see
    // exactly the failures the fast path sees.
    const bool plainUtf8 = !bytes.starts_with("\xEF\xBB\xBF") && !bytes.starts_with("\xFE\xFF") &&
                           !bytes.starts_with("\xFF\xFE");
    if (plainUtf8 && findJsonProblem(bytes).has_value() == result.ok()) {
        std::fprintf(stderr, "fast path and problem scan disagree: %s\n",
                     result.ok() ? "scan found a problem" : result.error().message.c_str());
        std::abort();
    }
    if (!result.ok()) {
        if (result.error().line == 0) std::abort();
        return 0;
    }
    fuzzing::checkRoundTrips(result.value());
    return 0;
}

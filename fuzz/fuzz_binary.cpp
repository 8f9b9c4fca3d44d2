// Fuzzes the binary reader: any input must be read or refused without a
// sanitizer finding, in bounded time and memory; whatever reads must survive
// a write and a second read unchanged, and the file written to a sink in
// pieces must be the file written whole.
#include "plist/Codec.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace corvane::plist;
    const Result<Value> read = readBinary(std::string_view(reinterpret_cast<const char *>(data), size));
    if (!read.ok()) return 0;
    const Result<std::string> written = writeBinary(read.value());
    if (!written.ok()) std::abort();  // everything the reader accepts must be writable
    const Result<Value> again = readBinary(written.value());
    if (!again.ok() || !(again.value() == read.value())) std::abort();
    std::string pieces;
    const auto error = write(read.value(), Format::Binary, {}, [&](std::string_view piece) {
        pieces += piece;
        return true;
    });
    if (error || pieces != written.value()) std::abort();
    return 0;
}

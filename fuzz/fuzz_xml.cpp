// libFuzzer target for the XML reader: any input is either refused with an
// error or read; what is read must write back as XML, and that XML must read
// to an equal value and write to the same bytes again.
#include "plist/Codec.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace corvane::plist;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const auto read = readXml(input);
    if (!read.ok()) {
        if (read.error().line == 0) std::abort();  // every XML error names its line
        return 0;
    }
    const auto written = writeXml(read.value());
    if (!written.ok()) std::abort();
    const auto again = readXml(written.value());
    if (!again.ok() || !(again.value() == read.value())) std::abort();
    const auto rewritten = writeXml(again.value());
    if (!rewritten.ok() || rewritten.value() != written.value()) std::abort();
    return 0;
}

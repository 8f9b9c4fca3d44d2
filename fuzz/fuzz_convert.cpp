// Fuzzes convert(), which takes JSON text (to XML and JSON from the reader's
// tape, to binary from the interned tape), XML (to binary from the interned
// tape, to JSON from a tape of every scalar) and binary (to text as it is read) without a value tree: any input
// must convert or be refused without a sanitizer finding, and exactly as
// reading the tree and writing it would: the same bytes, or a failure where
// that fails, with the same message (binary input, converted as it is read,
// may name another of several faults first). Run it over the JSON and XML
// corpora: fuzz_convert fuzz/corpus/json fuzz/corpus/xml -dict=fuzz/xml.dict
#include "plist/Codec.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace corvane::plist;

void compare(std::string_view bytes, const Result<DetectedValue> &tree, Format format, JsonOptions options) {
    std::string converted;
    const auto error = convert(bytes, format, options, [&](std::string_view piece) {
        converted += piece;
        return true;
    });
    const bool sameMessages = !bytes.starts_with("bplist");
    if (!tree.ok()) {
        if (!error) std::abort();  // converted what the reader refuses
        if (sameMessages && error->describe() != tree.error().describe()) std::abort();
        return;
    }
    const Result<std::string> whole = write(tree.value().value, format, options);
    if (whole.ok() != !error) std::abort();
    if (whole.ok() && whole.value() != converted) std::abort();
    if (!whole.ok() && sameMessages && whole.error().describe() != error->describe()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const Result<DetectedValue> tree = read(bytes);
    compare(bytes, tree, Format::Binary, {});
    compare(bytes, tree, Format::Xml, {});
    compare(bytes, tree, Format::Json, {true, false});
    return 0;
}

// Fuzzes the conversion of binary property lists into XML and JSON without a
// value tree: any input must convert or be refused without a sanitizer
// finding, and exactly as reading the tree and writing it would: the same
// text, or a failure where that fails.
#include "plist/Codec.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace corvane::plist;

void compare(std::string_view bytes, const Result<Value> &tree, Format format, JsonOptions options) {
    std::string streamed;
    const auto error = convertBinaryToText(bytes, format, options, [&](std::string_view piece) {
        streamed += piece;
        return true;
    });
    if (!tree.ok()) {
        if (!error) std::abort();  // converted what the reader refuses
        return;
    }
    const Result<std::string> whole = write(tree.value(), format, options);
    if (whole.ok() != !error) std::abort();
    if (whole.ok() && whole.value() != streamed) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const Result<Value> tree = readBinary(bytes);
    compare(bytes, tree, Format::Xml, {});
    compare(bytes, tree, Format::Json, {false, false});
    compare(bytes, tree, Format::Json, {true, true});
    return 0;
}

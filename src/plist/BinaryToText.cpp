// convertBinaryToText: XML or JSON written straight from a binary file.
// The text writers walk the file's objects in place (BinaryTree.h), so the
// only memory beyond the input is one output buffer and a byte per object
// for finding reference cycles.
#include "BinaryTree.h"
#include "Codec.h"
#include "JsonTextWriter.h"
#include "XmlTextWriter.h"

#include <new>

namespace corvane::plist {

std::optional<Error> convertBinaryToText(std::string_view binary, Format format, JsonOptions jsonOptions,
                                         const ChunkSink &sink) {
    if (format != Format::Xml && format != Format::Json)
        return Error{"a binary property list converts without a value tree only to XML or JSON"};
    try {
        BinaryDocument document(binary);
        BinaryTree tree(document);
        const BinaryTree::Node root = tree.root();
        if (format == Format::Xml) {
            TextOutput out(sink);
            XmlTextWriter<BinaryTree> writer(tree, out);
            if (!writer.write(root)) return writer.takeError();
            out.finish();
            return std::nullopt;
        }
        auto written = JsonTextWriter<BinaryTree>(tree, jsonOptions, &sink).write(root);
        if (!written) return written.error();
        return std::nullopt;
    } catch (BinaryReadFailure &failure) {
        return std::move(failure.error);
    } catch (const SinkRefused &) {
        return Error{"the converted text could not be written"};
    } catch (const std::bad_alloc &) {
        return Error{"not enough memory to convert the binary property list"};
    }
}

}  // namespace corvane::plist
